/* Scenario data rather than C code: a chain named Pass listing Facility/Canberra, then
   Satellite/Lead11, with its line drawn in animation but not statically; every BEGIN block closes
   with an END of the same name. */
pyx.v.4.0

BEGIN Chain

Name  Pass
BEGIN Definition

   Type        Chain
   Operator    Or
   Order       1
    Object  Facility/Canberra
    Object  Satellite/Lead11

END Definition

BEGIN Attributes

StaticColor					6
AnimationColor					6
AnimationLineWidth					1.000000
StaticLineWidth					3.000000

END Attributes

BEGIN Graphics

    ShowStatic		Off
    ShowAnimationHighlight		Off
    ShowAnimationLine		On
    ShowLinkDirection		Off

END Graphics

BEGIN Extensions
    
    BEGIN Ui
    END Ui
    
    BEGIN Report
    END Report
    
    BEGIN AsyncIPC
    END AsyncIPC

END Extensions

END Chain

