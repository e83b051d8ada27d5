pyx.v.4.0
BEGIN Planet
Name p
BEGIN PathDescription
    ExternalEphem ephem.e
END PathDescription
BEGIN PhysicalData
    Radius nan
    GM inf
END PhysicalData
END Planet
