pyx.v.4.0
# four corners
NumberPoints 4
HalfAngleAzimuthData
10 0
10 90
10 180
10 270
EndHalfAngleAzimuthData
