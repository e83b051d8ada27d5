pyx.v .4.0

        BEGIN Chain

            Name a BEGIN Definition

                Type Chain Operator XNofM Order 2 Object Facility /
        f1 Object Facility / f2 Object Facility /
        f3 MatrixSize 3 BEGIN Matrix

        122 8 4 0 101 2 1 0 422 MatrixEntryData 0 2 Begin Intervals 1.000000 2.000000
#a comment line
        End Intervals MatrixEntryData 2 2 Begin
            Intervals 10.000000 20.000000 30.000000 40.000000 End Intervals
                MatrixEntryData 0 1 Begin LatBounds FromValidDirection Both FromAscMinLat -
    10 End LatBounds END Matrix

        END Definition

            END Chain
