pyx.v.4.0
BEGIN Body
    Value old
END Body

BEGIN SubObjects

Class Satellite

	>sat1
		>C:\Gone\Mission\sats
		>..\sats

END Class

Class Facility

	fac1

END Class

END SubObjects
