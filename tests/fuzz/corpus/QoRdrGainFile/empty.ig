pyx.v.4.0
BEGIN IntegrationGain
BEGIN PulseData
NUMPOINTS 0
END PulseData
