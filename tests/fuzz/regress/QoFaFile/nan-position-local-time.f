pyx.v.4.0

BEGIN Target

Name        Greenwich

BEGIN CentroidPosition

    CentralBody*          `Earth
    DisplayCoords          Geodetic
    EcfLatitude            51.47690000
    EcfLongitude           -0500.00000
 e            51.47690000
    EcfLongitude      Info         Off
    Heighpyx.v.4.0

BEGIN FaciltAdhustmity
