pyx.v.4.0
BEGIN Radar
BEGIN System
BEGIN RadarAntenna
# no type
END RadarAntenna
Monostatic FALSE
END System
BEGIN SearchTrack
IntGainFile x.ig
IntGainFlag 3
END SearchTrack
BEGIN Options
AntennaNoiseFile none.txt
END Options
