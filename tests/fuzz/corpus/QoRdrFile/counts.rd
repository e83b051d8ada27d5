pyx.v.4.0
BEGIN Radar
BEGIN System
NumPostXmtGainLoss 99999
BEGIN GainLoss
Value -1
END GainLoss
BEGIN RadarAntenna
Type Nope
END RadarAntenna
END System
END Radar
