pyx.v.4.0
BEGIN Scenario
    Name            Constellation

BEGIN Epoch
    Epoch        1 Jul 2007 12:00:00.00

END Epoch

BEGIN Interval

Start               1 Jul 2007 12:00:00.00
Stop                1 Jul 2007 18:00:00.00

END Interval

BEGIN Animation

    StartTime          1 Jan 1992 00:00:00.00
    EndTime            1 Jan 1992 04:00:00.00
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

        BEGIN DisplayFlags
            ShowLabels          On
            ShowPassLabel       Off
            ShowElsetNum        Off
            ShowGndTracks       On
            ShowSensors         On
            ShowTurnMarkers     Off
            ShowOrbits          On
            ShowDtedRegions     Off
            ShowToolBar         On
            ShowStatusBar       On
            BlinkOnSelect       On
            ShowScrollBars      On
            AccShowLine         Off
            AccAnimHigh         On
            AccStatHigh         On
            ShowPrintButton     On
            ShowAnimButtons     On
            ShowAnimModeButtons On
            ShowZoomMsrButtons  Off
        END DisplayFlags

    BEGIN Map

        MapNum         1

        BEGIN MapAttributes
            CenterLatitude       0.000000
            CenterLongitude      0.000000
            ProjectionAltitude   63621860.000000
            FieldOfView          35.000000
            EquatorialRadius     6378137.000000
            BackgroundColor      0
            LatLonLines          On
            LatSpacing           20.000000
            LonSpacing           20.000000
            LatLonLineColor      7
            ShowImageExtents     Off
            ImageExtentLineColor 7
            ImageExtentLineStyle 0
            ImageExtentLineWidth 1.000000
            ShowImageNames       Off
            ImageNameFont        0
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
            "RWDB2_Coastlines"    Yes 1
            "RWDB2_International_Borders"    Yes 8
            "RWDB2_Islands"    Yes 1
            "RWDB2_Lakes"    Yes 4
            "RWDB2_Provincial_Borders"    No 1
            "RWDB2_Rivers"    No 1
        END Maps

BEGIN MapAnnotations
END MapAnnotations

        BEGIN DisplayFlags
            ShowLabels          On
            ShowPassLabel       Off
            ShowElsetNum        Off
            ShowGndTracks       On
            ShowSensors         On
            ShowTurnMarkers     Off
            ShowOrbits          On
            ShowDtedRegions     Off
            ShowToolBar         On
            ShowStatusBar       On
            BlinkOnSelect       On
            ShowScrollBars      On
            AccShowLine         Off
            AccAnimHigh         On
            AccStatHigh         On
            ShowPrintButton     On
            ShowAnimButtons     On
            ShowAnimModeButtons On
            ShowZoomMsrButtons  Off
        END DisplayFlags

        BEGIN TimeDisplay
            Show             0
            TextColor        1
            Transparent      0
            BackColor        0
            XPosition        20
            YPosition        -20
        END TimeDisplay

        BEGIN WindowLayout
            VariableAspectRatio  Yes
            MapTop               0
            MapBottom            0
            MapLeft              0
            MapRight             0
            Status               0
        END WindowLayout

    END Map

END MapData

BEGIN Extensions
    
    BEGIN RCS
	Inherited          False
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
    
    BEGIN Sun

        SubsolarPoint                Off
        SubsolarPointColor           4
        SubsolarPointLineWidth       1
        SubsolarPointMarkerStyle     2

        PenumbraUmbra                Off
        PenumbraUmbraColor           4
        PenumbraUmbraLineStyle       0
        PenumbraUmbraLineWidth       1

        SunlightPenumbra             Off
        SunlightPenumbraColor        4
        SunlightPenumbraLineStyle    0
        SunlightPenumbraLineWidth    1

        DisplayAltitude               0.000000

        DarknessToPenumbraFill       Off
        DarknessToPenumbraColor      0
        DarknessToPenumbraFillStyle  7
        DarknessToSunlightFill       Off
        DarknessToSunlightColor      0
        DarknessToSunlightFillStyle  7
        UmbraToSunlightFill          Off
        UmbraToSunlightColor         0
        UmbraToSunlightFillStyle     7
    END Sun
    
    BEGIN Msgp4Ext
    END Msgp4Ext
    
    BEGIN Desc
    END Desc
    
    BEGIN GenDb

		BEGIN Database
		    DbType       Satellite
		    DefDb        pyxAllTLE.sd
		    DefDbDir     /work/wt/h104/data/PyxData/Databases/Satellite
		    UseMyDb      Off
		    MaxMatches   2000

		END Database

		BEGIN Database
		    DbType       City
		    DefDb        City.cd
		    DefDbDir     /work/wt/h104/data/PyxData/Databases/City
		    UseMyDb      Off
		    MaxMatches   2000

		END Database

		BEGIN Database
		    DbType       Facility
		    DefDb        Facility.fd
		    DefDbDir     /work/wt/h104/data/PyxData/Databases/Facility
		    UseMyDb      Off
		    MaxMatches   2000

		END Database

		BEGIN Database
		    DbType       Star
		    DefDb        BrightStars.bsc
		    DefDbDir     /work/wt/h104/data/PyxData/Databases/Star
		    UseMyDb      Off
		    MaxMatches   2000

		END Database
    END GenDb
    
    BEGIN ClsApp
		RangeConstraint         5000.000
		ApoPeriPad              30000.000
		OrbitPathPad            30000.000
		TimeDistPad             30000.000
		OutOfDate               2592000.000
		LaunchWindowStart       0.000
		LaunchWindowStop        0.000
		ShowLine                Yes
		AnimHighlight           Yes
		StaticHighlight         Yes
    END ClsApp
    
    BEGIN Ui
    END Ui
    
    BEGIN CommEnv
	UseGasAbsorbModel    No
	UseRainModel         No
    END CommEnv
    
    BEGIN AtmAbsp
	Inherit          No
	SWVC             7.500000
	Temperature      20.000000
    END AtmAbsp
    
    BEGIN ChGfxExt
    END ChGfxExt
    
    BEGIN Units
		DistanceUnit		Kilometers
		TimeUnit		Seconds
		DateFormat		GregorianUTC
		AngleUnit		Degrees
		MassUnit		Kilograms
		PowerUnit		dBW
		FrequencyUnit		Gigahertz
		SmallDistanceUnit		Meters
		LatitudeUnit		Degrees
		LongitudeUnit		Degrees
		DurationUnit		Hr:Min:Sec
		Temperature		Kelvin
		SmallTimeUnit		Seconds
		RatioUnit		Decibel
		RcsUnit		Decibel
		DopplerVelocityUnit		MetersperSecond
		SARTimeResProdUnit		Meter-Second
		PowerDensityUnit		Decibels
    END Units
    
    BEGIN ReportUnits
		DistanceUnit		Kilometers
		TimeUnit		Seconds
		DateFormat		GregorianUTC
		AngleUnit		Degrees
		MassUnit		Kilograms
		PowerUnit		dBW
		FrequencyUnit		Gigahertz
		SmallDistanceUnit		Meters
		LatitudeUnit		Degrees
		LongitudeUnit		Degrees
		DurationUnit		Hr:Min:Sec
		Temperature		Kelvin
		SmallTimeUnit		Seconds
		RatioUnit		Decibel
		RcsUnit		Decibel
		DopplerVelocityUnit		MetersperSecond
		SARTimeResProdUnit		Meter-Second
		PowerDensityUnit		Decibels
    END ReportUnits
    
    BEGIN DIS

		Begin General

			Verbose                    Off
			Processing                 Off
			Statistics                 Off
			ExerciseID                 -1
			ForceID                    -1

		End General


		Begin Output

			Processing                 Off
			Version                    5
			ExerciseID                 1
			forceID                    1
			HeartbeatTimer             5.000000
			DistanceThresh             1.000000
			OrientThresh               3.000000

		End Output


		Begin Time

			Mode                       Automatic
			TimeScale                  0.000002

		End Time


		Begin PDUInfo


			Begin EStateInfo

				MaxDrElSets           1000

			End EStateInfo


		End PDUInfo


		Begin Parameters


		End Parameters


		Begin Network

			NetIF                      Default
			Mode                       Broadcast
			McastIP                    224.0.0.1
			Port                       3000
			rBufferSize                65000
			sBufferSize                65000

		End Network


		Begin EntityTypeDef


#			order: kind:domain:country:catagory:subCatagory:specific:xtra ( -1 = * )


		End EntityTypeDef


		Begin EntityFilter


		End EntityFilter

    END DIS
    
    BEGIN KELM
        MintimebtPasses       1800
        GlobalConvCrit        2
        GlobalMinIter         1
        GlobalMaxIter         9
        ArcEdSigMult          3.500000
        ArcIRMS               200.000000
        ArcConvCrit           2
        ArcMinIter            4
        ArcMaxIter            9
        ArcMax1globalIter     19
        IterationCntl         Automatic
        IntegrationStepSize   60.000000
        ReferenceDate         1 Jul 2007 12:00:00.00
        EstimateGM            False
        GMValue               398600.441800000
        GMSigma               0.000000000
        SemiMajorAxis         6378137.000000
        InvFlatCoef           298.257223563
        SunPert               True
        MoonPert              True
        MarsPert              False
        VenusPert             False
        MercuryPert           False
        PlutoPert             False
        UranusPert            False
        SaturnPert            False
        JupiterPert           False
        NeptunePert           False
        MaxDegree             12
        MaxOrder              12
        FluxFile              /work/wt/h104/build/test/odengine/env_data/tables.dat
        JPLFile               /work/wt/h104/build/test/odengine/env_data/ephem.dat
        GeoFile               /work/wt/h104/build/test/odengine/env_data/gemt1.gco
        KelmDirectory         /work/wt/h104/build/test/odengine
        TrkDataDirectory      /work/wt/h104/build/test/odengine/trk_data
        CleanupFlag           True
        KelmMessages          True
        TDMaxObs              1000
        TDMaxPB               168
        TDMaxMB               1000
        TDMaxDR               300
        VOMaxObs              1000
        VOIntSteps            31
        BDMaxSD               20
        BDMaxDR               2
    END KELM
    
    BEGIN AsyncIPC
    END AsyncIPC

END Extensions

BEGIN SubObjects

Class Chain

	Pass
	Relay

END Class

Class Constellation

	Ring

END Class

Class CoverageDefinition

	Cover

END Class

Class Facility

	Canberra
	Hobart

END Class

Class Satellite

	Lead
	Lead11
	Lead12
	Lead21
	Lead22
	Lead31
	Lead32

END Class

END SubObjects

END Scenario
