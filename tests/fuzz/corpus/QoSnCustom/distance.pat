pyx.v.4.0
ReferenceDistance 20
NumberPoints 3
PatternData
20 0
20 120
20 240
EndPatternData
