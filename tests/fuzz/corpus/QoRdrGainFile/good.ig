pyx.v.4.0
BEGIN IntegrationGain
BEGIN PulseData
# a table of four points
NUMPOINTS 4
INTERPOLATE Yes
GAINDATA
1 0.0
2 2.5
4 5.0
8 7.0
END GAINDATA
END PulseData
END IntegrationGain
