pyx.v.4.0
BEGIN RegionList
some words and no region
END RegionList
