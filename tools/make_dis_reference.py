#!/usr/bin/python3
"""Makes the reference table of Entity State PDUs in tests/data/dis/estate_reference.txt.

Each case of the table below is encoded by the npm package open-dis under nodejs (installed
into build/peers with npm, as tools/bench_sgp4_peers.py does its peer), which must decode its
own image and encode it again byte for byte; the images are then written into a capture
file and decoded by Debian's tshark. The table keeps, per case, the values, the open-dis
image and tshark's fields, so that the tests need neither program.

  /usr/bin/python3 tools/make_dis_reference.py
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
PEERS = os.path.join(ROOT, "build", "peers")
OUT = os.path.join(ROOT, "tests", "data", "dis", "estate_reference.txt")
PORT = 3000

# version, exercise, timestamp word, site, application, entity, force, type[7], alt[7],
# velocity[3], location[3], orientation[3], appearance, algorithm, other[15], acceleration[3],
# angular velocity[3], character set, marking (11 octets, NUL padded)
CASES = [
    (5, 1, 0x00000001, 1, 3, 12, 1, [1, 2, 225, 1, 3, 4, 0], [1, 2, 222, 1, 1, 0, 0],
     [120.5, -3.25, 0.0], [-2430601.8275, -4702442.7, 3546587.3], [1.5, -0.25, 0.125],
     0x00000000, 4, [0] * 15, [0.5, 0.0, -9.75], [0.0, 0.015625, -0.5], 1, b"F16 LEAD"),
    (4, 7, 0x6C3E2A11, 65535, 65535, 65535, 2, [2, 1, 65535, 255, 255, 255, 255], [0] * 7,
     [-1.0e3, 2.0e3, -4.0e3], [6378137.0, 0.0, 0.0], [-3.125, 3.0, 0.0],
     0x00800000, 5, list(range(1, 16)), [0.0, 0.0, 0.0], [0.0, 0.0, 0.0], 0, b"ABCDEFGHIJK"),
    (3, 255, 0xFFFFFFFF, 0, 0, 0, 0, [0] * 7, [3, 5, 7, 9, 11, 13, 15],
     [0.0, 0.0, 0.0], [0.0, 0.0, 0.0], [0.0, 0.0, 0.0],
     0xFFFFFFFF, 1, [0xFF] * 15, [1.0, 2.0, 3.0], [4.0, 5.0, 6.0], 255, b""),
    (5, 2, 0x12345679, 7, 1, 1, 3, [1, 3, 225, 6, 1, 0, 0], [1, 3, 225, 1, 0, 0, 0],
     [7.75, 7.75, -0.5], [1234567.890625, -7654321.125, 42.0], [0.75, 0.5, -1.5],
     0x00400001, 2, [0] * 15, [0.25, -0.25, 0.0], [0.0, 0.0, 0.0], 1, b"SHIP 22"),
    (5, 1, 0x80000001, 300, 20, 4000, 1, [3, 4, 0, 0, 0, 0, 0], [1, 1, 225, 1, 1, 1, 1],
     [0.0, 0.0, 0.0], [5.0e6, 5.0e6, -1.0e6], [0.0, 1.5707963705062866, 0.0],
     0x00000000, 9, [0] * 15, [0.0, 0.0, 0.0], [0.1015625, 0.0, 0.0], 1, b"SAT/X y"),
    # the word of 12:30:15.5 UTC at 2^31 units an hour, as the sender writes it
    (5, 1, (int(1815.5 * 2 ** 31 / 3600) << 1) | 1, 9, 9, 9, 1, [1, 1, 225, 1, 1, 1, 1], [0] * 7,
     [0.0, 0.0, 0.0], [1.0, 2.0, 3.0], [0.0, 0.0, 0.0],
     0x00000000, 1, [0] * 15, [0.0, 0.0, 0.0], [0.0, 0.0, 0.0], 1, b"TIME"),
]

NODE = r"""
global.dis = {};
require(process.argv[2]);
const d = global.dis;
const cases = JSON.parse(require('fs').readFileSync(0, 'utf8'));
const out = [];
for (const c of cases) {
  const p = new d.EntityStatePdu();
  p.protocolVersion = c.v; p.exerciseID = c.ex; p.pduType = 1; p.protocolFamily = 1;
  p.timestamp = c.ts; p.pduLength = 144; p.padding = 0;
  p.entityID.site = c.site; p.entityID.application = c.app; p.entityID.entity = c.ent;
  p.forceId = c.force; p.numberOfArticulationParameters = 0;
  const setType = (t, n) => { t.entityKind = n[0]; t.domain = n[1]; t.country = n[2];
    t.category = n[3]; t.subcategory = n[4]; t.spec = n[5]; t.extra = n[6]; };
  setType(p.entityType, c.type); setType(p.alternativeEntityType, c.alt);
  [p.entityLinearVelocity.x, p.entityLinearVelocity.y, p.entityLinearVelocity.z] = c.vel;
  [p.entityLocation.x, p.entityLocation.y, p.entityLocation.z] = c.loc;
  [p.entityOrientation.psi, p.entityOrientation.theta, p.entityOrientation.phi] = c.ori;
  p.entityAppearance = c.app32 | 0;
  p.deadReckoningParameters.deadReckoningAlgorithm = c.alg;
  p.deadReckoningParameters.otherParameters = c.other;
  const a = p.deadReckoningParameters.entityLinearAcceleration;
  [a.x, a.y, a.z] = c.acc;
  const w = p.deadReckoningParameters.entityAngularVelocity;
  [w.x, w.y, w.z] = c.ang;
  p.marking.characterSet = c.cs; p.marking.characters = c.mark;
  p.capabilities = 0;
  const os = new d.OutputStream(new ArrayBuffer(144));
  p.encodeToBinary(os);
  const img = os.toByteArray();
  // open-dis decodes its own image and writes it again unchanged
  const q = new d.EntityStatePdu();
  q.initFromBinary(new d.InputStream(img));
  const os2 = new d.OutputStream(new ArrayBuffer(144));
  q.encodeToBinary(os2);
  const again = Buffer.from(os2.toByteArray()).toString('hex');
  const hex = Buffer.from(img).toString('hex');
  if (again !== hex) throw new Error('open-dis does not read its own image back');
  out.push(hex);
}
console.log(JSON.stringify(out));
"""

FIELDS = ["dis.proto_ver", "dis.exer_id", "dis.pdu_type", "dis.proto_fam", "dis.timestamp",
          "dis.pdu_length", "dis.entity_id_site", "dis.entity_id_application", "dis.entity_id_entity",
          "dis.force_id", "dis.num_articulation_params", "dis.entityKind", "dis.entityDomain",
          "dis.country", "dis.category", "dis.category.land", "dis.category.air", "dis.category.surface",
          "dis.category.subsurface", "dis.category.space", "dis.subcategory", "dis.specific", "dis.extra",
          "dis.entity_linear_velocity.x", "dis.entity_linear_velocity.y", "dis.entity_linear_velocity.z",
          "dis.entity_location.x", "dis.entity_location.y", "dis.entity_location.z",
          "dis.entity_orientation.psi", "dis.entity_orientation.theta", "dis.entity_orientation.phi",
          "dis.appearance", "dis.entity_marking_character_set", "dis.dead_reckoning_other_parameters",
          "dis.entity_linear_acceleration.x", "dis.entity_linear_acceleration.y",
          "dis.entity_linear_acceleration.z", "dis.entity_angular_velocity.x",
          "dis.entity_angular_velocity.y", "dis.entity_angular_velocity.z",
          "dis.entity_marking", "dis.capabilities"]


def opendis():
    lib = os.path.join(PEERS, "node_modules", "open-dis", "dist", "dis6.min.js")
    if not os.path.exists(lib):
        npm = shutil.which("npm")
        if not npm:
            sys.exit("npm is needed to install open-dis into build/peers")
        subprocess.run([npm, "install", "--prefix", PEERS, "open-dis"], check=True)
    return lib


def pcap(images, path):
    with open(path, "wb") as f:
        f.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))
        for k, img in enumerate(images):
            udp = struct.pack(">HHHH", 40000, PORT, 8 + len(img), 0) + img
            ip = struct.pack(">BBHHHBBH4s4s", 0x45, 0, 20 + len(udp), k, 0, 64, 17, 0,
                             bytes([127, 0, 0, 1]), bytes([127, 0, 0, 1]))
            frame = b"\x00" * 12 + b"\x08\x00" + ip + udp
            f.write(struct.pack("<IIII", 1000 + k, 0, len(frame), len(frame)) + frame)


def main():
    lib = opendis()
    js = [{"v": c[0], "ex": c[1], "ts": c[2], "site": c[3], "app": c[4], "ent": c[5], "force": c[6],
           "type": c[7], "alt": c[8], "vel": c[9], "loc": c[10], "ori": c[11], "app32": c[12],
           "alg": c[13], "other": c[14], "acc": c[15], "ang": c[16], "cs": c[17],
           "mark": list(c[18].ljust(11, b"\0"))} for c in CASES]
    with tempfile.NamedTemporaryFile("w", suffix=".js", delete=False) as s:
        s.write(NODE)
    r = subprocess.run(["node", s.name, lib], input=json.dumps(js), capture_output=True, text=True, check=True)
    os.unlink(s.name)
    hexes = json.loads(r.stdout)
    with tempfile.TemporaryDirectory() as tmp:
        cap = os.path.join(tmp, "estate.pcap")
        pcap([bytes.fromhex(h) for h in hexes], cap)
        cmd = ["tshark", "-r", cap, "-d", "udp.port==%d,dis" % PORT, "-T", "fields", "-E", "separator=|",
               "-E", "occurrence=a", "-E", "aggregator=,"]
        for f in FIELDS:
            cmd += ["-e", f]
        t = subprocess.run(cmd, capture_output=True, text=True, check=True)
    rows = t.stdout.strip("\n").split("\n")
    if len(rows) != len(CASES):
        sys.exit("tshark decoded %d of %d images" % (len(rows), len(CASES)))
    with open(OUT, "w") as f:
        f.write("# Entity State PDUs: made by tools/make_dis_reference.py (open-dis encodes, tshark decodes).\n")
        f.write("# per case: values, the image (hex), tshark's fields (its dis.entity_marking_character_set "
                "is the dead-reckoning algorithm): " + " ".join(FIELDS) + "\n")
        for c, h, row in zip(CASES, hexes, rows):
            vals = [c[0], c[1], c[2], c[3], c[4], c[5], c[6]] + c[7] + c[8] + c[9] + c[10] + c[11] + \
                   [c[12], c[13]] + c[14] + c[15] + c[16] + [c[17]]
            f.write("values " + " ".join(repr(v) for v in vals) + " " + (c[18].hex() or "-") + "\n")
            f.write("image " + h + "\n")
            f.write("tshark " + row + "\n")
    print("wrote", OUT)


if __name__ == "__main__":
    main()
