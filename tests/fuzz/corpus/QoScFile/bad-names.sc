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

BEGIN MapData

    BEGIN Map

        MapNum         1

        BEGIN MapAttributes
            CenterLatitude       0.000000
            CenterLongitude      0.000000
            BackgroundColor      0
            LatLonLines          On
            LatSpacing           30.000000
            LonSpacing           30.000000
            LatLonLineColor      7
            Projection           EquidistantCylindrical
            Resolution           VeryLow
            SubSolarPoint        Off
            SolarTerminator      Off
            CoordinateSys        ECF
            Begin ZoomBounds
                -90.000000 -180.000000 90.000000 180.000000
            End ZoomBounds
            Zoomed               No
            SwapMapResolution    Yes
            VLowToLowSwapDist    20000.000000
            LowToMediumSwapDist  10000.000000
            MediumToHighSwapDist 5000.000000
            HighToVHighSwapDist  1000.000000
            VHighToSHighSwapDist 100.000000

        END MapAttributes

        BEGIN Maps
            RWDB2_Coastlines    Yes 1
            RWDB2_International_Borders    Yes 8
            RWDB2_Islands    Yes 1
            RWDB2_Lakes    Yes 4
            RWDB2_Provincial_Borders    No 1
            RWDB2_Rivers    No 4
        END Maps

    END Map

END MapData

BEGIN SubObjects

Class Facility

	Canberra
	a;b
	..
	../Satellite/x
	eÿ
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
