pyx.v.4.0

BEGIN Facility

Name        Goldstone

BEGIN CentroidPosition

    CentralBody            Earth
    DisplayCoords          Geodetic
    EcfLatitude            35.42590000
    EcfLongitude           -116.88950000
    EcfAltitude            1002.000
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

