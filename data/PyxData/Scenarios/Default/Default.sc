pyx.v.4.0
BEGIN Scenario
    Name            Default

BEGIN Epoch
    Epoch        1 Jul 2007 12:00:00.000

END Epoch

BEGIN Interval

Start               1 Jul 2007 12:00:00.00
Stop                2 Jul 2007 12:00:00.00

END Interval

BEGIN Animation

    StartTime          1 Jul 2007 12:00:00.00
    EndTime            2 Jul 2007 12:00:00.00
    Direction          Forward
    UpdateDelta        60.00
    RefreshDelta       HighSpeed
    XRealTimeMult      1.0
    RealTimeOffset     0.0

END Animation


BEGIN CentralBody

    PrimaryBody     Earth

END CentralBody

BEGIN SubObjects

Class Facility

	Canberra
	Goldstone
	Kourou
	Madrid
	Svalbard

END Class

Class Target

	Greenwich
	MaunaKea

END Class

Class Satellite

	Sat1
	Cbers2

END Class

END SubObjects

END Scenario
