pyx.v.4.0
BEGIN RegionList
BEGIN Region
RegionName line
BEGIN BoundaryPoints
10 20
30 40
10 20
END BoundaryPoints
END Region
END RegionList
