pyx.v.4.0

BEGIN Facility

Name        ../Target/a;bÿ

BEGIN CentroidPosition

    CentralBody            Earth
    DisplayCoords          Geodetic
    EcfLatitude            -35.40240000
    EcfLongitude           148.98130000
    EcfAltitude            689.000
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

