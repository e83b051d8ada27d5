pyx.v.4.0
NumberPoints 5
AzElMaskData
0 60
90 55
180 60
270 65
360 60
EndAzElMaskData
