#!/usr/bin/python3
"""How far the high-precision propagator's own Earth model (IAU 1976 precession, the five-term
nutation, no polar motion; tests/data/vorl/dop853_zonal.txt, made by make_vorl_reference.py)
places a zonal-only orbit (degree 4, order 0, three days, 400 km) from the same orbit with the
field in the full IAU 1976/1980 frame of ERFA (pmat76, nutm80, gmst82 plus the equation of the
equinoxes), without and with the polar motion of data/PyxData/CentralBodies/Earth/EOP.dat.
Prints the largest position differences; writes nothing.

Run: /usr/bin/python3 tools/vorl_zonal_frames.py
"""
import sys, math, numpy as np, erfa
sys.path.insert(0, __import__('os').path.dirname(__import__('os').path.abspath(__file__)))
import make_vorl_reference as m
from scipy.integrate import solve_ivp
deg, gm, radius, C, S = m.read_field()
Cz = np.zeros((5,5))
for n in range(2,5): Cz[n,0]=C[n,0]
zonal=(4,gm,radius,Cz,np.zeros((5,5)))
# polar motion from EOP.dat
mjd=[];px=[];py=[]
with open('data/PyxData/CentralBodies/Earth/EOP.dat') as f:
    for _ in range(int(f.readline())):
        w=f.readline().split(); mjd.append(float(w[0])); px.append(float(w[1])); py.append(float(w[3]))
mjd=np.array(mjd);px=np.array(px);py=np.array(py)
t0 = 946944000.0 + 32.0
def frame(t, pole=True, full=True):
    tt = t + 32.184
    jd = 2440587.5 + tt/86400.0
    d1, d2 = 2440587.5, tt/86400.0
    P = erfa.pmat76(d1, d2); N = erfa.nutm80(d1, d2)
    dpsi, deps = erfa.nut80(d1, d2); ee = dpsi*math.cos(erfa.obl80(d1,d2))
    utc = t - 32.0; ut1 = utc - 0.216
    g = erfa.gmst82(2440587.5, ut1/86400.0) + ee
    R = erfa.rz(g, np.eye(3))
    M = R @ N @ P
    if pole:
        mj = jd - 2400000.5
        x = np.interp(mj, mjd, px)*4.84813681109536e-06; y = np.interp(mj, mjd, py)*4.84813681109536e-06
        W = erfa.pom00(x, y, 0.0)
        M = W @ M
    return M
r0 = np.array([6778137.0, 0.0, 0.0]); v = math.sqrt(3.986004418e14 / 6778137.0)
v0 = np.array([0.0, v*math.cos(math.radians(51.6)), v*math.sin(math.radians(51.6))])
def run(pole):
    def rhs(t, s):
        M = frame(t, pole)
        return np.concatenate([s[3:], M.T @ m.field_accel(zonal, M @ s[:3])])
    out = np.arange(0.0, 3*86400+1, 3600.0)
    sol = solve_ivp(rhs, (t0, t0+3*86400), np.concatenate([r0,v0]), method='DOP853', rtol=1e-13, atol=1e-9, t_eval=t0+out)
    return sol.y[:3].T
own = np.array([[float(x) for x in l.split()[1:4]] for l in open('tests/data/vorl/dop853_zonal.txt') if l[0].isdigit()])
for pole in (False, True):
    ref = run(pole)
    print('IAU1980 106-term, pole' if pole else 'IAU1980 106-term, no pole', np.max(np.linalg.norm(ref-own,axis=1)))
