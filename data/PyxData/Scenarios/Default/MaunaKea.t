pyx.v.4.0

BEGIN Target

Name        MaunaKea

BEGIN CentroidPosition

    CentralBody            Earth
    DisplayCoords          Geodetic
    EcfLatitude            19.82070000
    EcfLongitude           -155.46810000
    EcfAltitude            4205.000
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

END Target

