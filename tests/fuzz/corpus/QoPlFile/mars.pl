pyx.v.4.0
BEGIN Planet
Name p
BEGIN PathDescription
    JplRefNumber 4
    AnalyticEphemeris
END PathDescription
BEGIN PhysicalData
    GM 4.282837e13
    Radius 3396190
    Magnitude -1.52
    ReferenceDistance 1.5e11
END PhysicalData
BEGIN Attributes
    MarkerColor 3
    MarkerStyle 4
    FontStyle 1
END Attributes
BEGIN Graphics
    Inherit Off
    ShowLabel On
    ShowSubPlanetPoint Yes
END Graphics
END Planet
