pyx.v.4.0
NumberPoints 5
HalfAngleAzimuthData
10 0
10 -90
10 -180
10 -270
10 0
