# builds a scenario with a facility

   # an indented comment
NEW / Scenario run1
NEW / */Facility fac1

DOESOBJEXIST / */Facility/fac1
ALLINSTANCENAMES /
