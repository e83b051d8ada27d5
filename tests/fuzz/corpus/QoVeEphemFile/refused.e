pyx.v.4.0
BEGIN Ephemeris
NumberOfEphemerisPoints 3
EphemerisEcfTimePosVel
0 7000000 0 0 0 7500 0
60 7000000 450000 0 0 7500 0
30 nan 0 0 0 7500 0
END Ephemeris
