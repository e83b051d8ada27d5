pyx.v.4.0

BEGIN Facility

Name        Kourou

BEGIN CentroidPosition

    CentralBody            Earth
    DisplayCoords          Geodetic
    EcfLatitude            5.25140000
    EcfLongitude           -52.80470000
    EcfAltitude            14.000
    UseTerrainInfo         Off
    HeightAdjustment       0.000

END CentroidPosition

BEGIN Graphics

    Inherit                 On
    ShowLabel               On
    ShowAzElMask            Off
    ShowMaskAsRange         Off
    AzElMaskTranslucency    0.7000
    MinDisplayAlt           0.000
    MaxDisplayAlt           10000000.000
    NumAzElMaskSteps        1

END Graphics

END Facility

