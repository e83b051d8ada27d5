pyx.v.4.0
BEGIN Scenario
Name s1
BEGIN Epoch
    Epoch        1 Jun 2004 12:00:00.00
END Epoch
BEGIN Units
  DateFormat JulianGMT
  TimeUnit Hours
  DistanceUnit Kilometers
END Units
BEGIN DisplayIntvls

ScenarioEpoch	1 Jun 2004 12:00:00.00
DisplayType	Interval
BEGIN Intervals
  0 60
  "1 Jun 2004 13:00:00.00" "1 Jun 2004 14:00:00.00"
END Intervals
DisplayGT	Access
		Satellite/sat1
END DisplayIntvls
BEGIN IntervalList
  DateUnitAbrv UTCJ
  ScenarioEpoch 31 May 2004 12:00:00.00
  BEGIN Intervals
  100 200
  END Intervals
END IntervalList
BEGIN Extensions
    BEGIN Desc
        ShortText a short one
        LongText
first line
second line
END Desc
    BEGIN LblNotes
        BEGIN Note
            NoteMode Always
            Text hello
        END Note
    END LblNotes
    BEGIN Units
		DistanceUnit		Kilometers
    END Units
    BEGIN Unknown
        Word 1
    END Unknown
END Extensions
BEGIN SubObjects
Class Satellite
	sat1
	missing
END Class
Class Satellite
	../in
	sat1
END Class
END SubObjects
END Scenario
