pyx.v.4.0

BEGIN Radar

Name        Tracker

	BEGIN System


BEGIN RadarAntenna

	Type                    RectangularPattern

	BEGIN Boresight

		RotationType		0
		qx		0.000000e+00
		qy		0.000000e+00
		qz		0.000000e+00
		qs		1.000000e+00

	END Boresight

	BEGIN RectangularPattern

		MainLobeGain     3.000000e+01
		SideLobeGain     0.000000e+00
		AzAngle          7.200000e+02
		ElAngle          7.200000e+02
	END RectangularPattern

END RadarAntenna


		Monostatic		Yes
		PeakPower		3.000000e+01
		Wavelength		5.000000e-02
		FreqMode		0
		NoiseFigure		1.000000e+00
		RcvTranLineLoss		0.000000e+00
		AntennaOhmicLoss		0.000000e+00
		RcvTranLineTemp		2.900000e+02
		AntennaThermalTemp		2.900000e+02

	END System

	BEGIN SearchTrack

		Enabled		Yes
		Mode		0
		SubMode		0
		PRF		1.000000e+03
		UnambigRng		1.498962e+05
		UnambigVel		1.250000e+01
		PulseWidthMode		0
		PulseWidth		1.000000e-07
		DutyFactor		1.000000e-04
		MLCFilter		No
		MLCFilterBW		0.000000e+00
		SLCFilter		No
		SLCFilterBW		0.000000e+00
		IntGainMode		0
		IntGainGoalVal		1.600000e+01 1 1.000000e+00
		IntGainFlag		0
		IntGainVal		1.000000e+00
		IntGainExp		1.000000e+00

	END SearchTrack

	BEGIN SAR

		Enabled		No
		SARMode		0
		IntegrationTime		1.000000e+00
		AzimuthResolution		1.000000e+01
		PRFMode		0
		PRF		1.000000e+03
		UnambigRng		1.498962e+05
		AzBroadFactor		1.200000e+00
		RngBroadFactor		1.200000e+00
		IFBandwidth		1.000000e+08
		RangeResMode		0
		RangeResolution		1.000000e+01
		Bandwidth		1.798755e+07
		PCRMode		0
		PulseCompRatio		1.000000e+03
		Pulsewidth		5.559402e-05
		SceneDepth		4.632835e+04
		RangeChirp		3.235519e+11
		MultNoiseRatio		-2.000000e+01

	END SAR

	BEGIN Options

		SunNoise                Off
		EarthNoise              On
		RainModel               Off

	END Options

	BEGIN Refraction

		RefractionModel	4/3 Earth Radius Method

	END Refraction


	BEGIN Graphics

		ShowRdr		Yes
		ShowXmtTgt		Yes
		ShowXmtRdr		Yes
		LineWidth		1.000000e+00
		LineColor		4
		LineStyle		1
		XmtTgtWidth		1.000000e+00
		XmtTgtColor		4
		XmtTgtStyle		2
		XmtRdrWidth		1.000000e+00
		XmtRdrColor		4
		XmtRdrStyle		2

	END Graphics

BEGIN Extensions
    
    BEGIN Surveillance
		Enabled	No
		UseAll	No
    END Surveillance
    
    BEGIN Report
    END Report
    
    BEGIN AccessConstraints
		RadarAccess
		RdrXmtTgtAccess
    END AccessConstraints
    
    BEGIN AsyncIPC
    END AsyncIPC

END Extensions

END Radar

