pyx.v.4.0
NumberPoints 6
HalfAngleAzimuthData
10 0
10 90
10 180
