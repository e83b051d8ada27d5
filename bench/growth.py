"""What the whole-program benches over sizes share: the growth exponents of a run's share."""
import math


def exponents(rows):
    """Exponents of time and memory less the floor's, from the first size to the last; rows
    begin with (size, wall s, CPU s, peak MB, floor wall s, floor MB)."""
    (x0, w0, _, m0, fw0, fm0), (x1, w1, _, m1, fw1, fm1) = rows[0][:6], rows[-1][:6]
    span = math.log(x1 / x0)
    share = lambda a, b: max(a - b, 1e-3)
    return (math.log(share(w1, fw1) / share(w0, fw0)) / span,
            math.log(share(m1, fm1) / share(m0, fm0)) / span)
