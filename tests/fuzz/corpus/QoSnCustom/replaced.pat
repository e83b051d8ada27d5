pyx.v.4.0
NumberPoints 2
AzElMaskData
0 0
90 0
NumberPoints 3
HalfAngleAzimuthData
5 0
7 100
5 200
