pyx.v.4.0

BEGIN Facility

Name        Hobart

BEGIN CentroidPosition

    CentralBody            Earth
    DisplayCoords          Geodetic
    EcfLatitude            -42.88060000
    EcfLongitude           147.32500000
    EcfAltitude            0.050
    UseTerrainInfo         Off
    HeightAdjustment       0.000

END CentroidPosition

BEGIN Graphics

    Inherit                 On
    ShowLabel               On
    ShowAzElMask            Off
    ShowMaskAsRange         Off
    AzElMaskTranslucency    0.7000
    MinDisplayAlt           0.000
    MaxDisplayAlt           10000000.000
    NumAzElMaskSteps        1

END Graphics

BEGIN Attributes

    MarkerColor             3
    LabelColor              3
    LineStyle               0
    MarkerStyle             5
    FontStyle               0

END Attributes

BEGIN DisplayIntvls

	DisplayGT	AlwaysOff
	DisplayType	AlwaysOn

END DisplayIntvls

BEGIN Extensions
    
    BEGIN Surveillance
		Enabled	No
		UseAll	No
    END Surveillance
    
    BEGIN RCS
	Inherited          True
	ConstantValue      0.000000e+00
	BistaticLimited    False
	BistatLimitValue   0.000000e+00
	BistatLimitAngle   1.800000e+02
	ClutterCoef        0.000000e+00
    END RCS
    
    BEGIN Report
    END Report
    
    BEGIN DynData
    END DynData
    
    BEGIN Group
    END Group
    
    BEGIN DisplayTimes
    END DisplayTimes
    
    BEGIN Desc
    END Desc
    
    BEGIN Desc
    END Desc
    
    BEGIN Ui
    END Ui
    
    BEGIN AtmAbsp
	Inherit          Yes
    END AtmAbsp
    
    BEGIN AccessConstraints
		LineOfSight
    END AccessConstraints
    
    BEGIN KELM
        FacilityID       0
        ElAngCutoff      10.000000
        LocEstimate      No
        UseTransponderDelay      No
        TransponderDelay     0.000000000000e+00
    END KELM
    
    BEGIN AsyncIPC
    END AsyncIPC

END Extensions

BEGIN SubObjects

END SubObjects

END Facility

