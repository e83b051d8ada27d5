pyx.v.4.0
BEGIN RegionList
BEGIN Region
RegionName across
BEGIN BoundaryPoints
-5 350
-5 10
5 10
5 350
END BoundaryPoints
END Region
BEGIN Region
BEGIN BoundaryPoints
# comment
1 1
END BoundaryPoints
END Region
END RegionList
