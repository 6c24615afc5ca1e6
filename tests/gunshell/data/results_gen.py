#!/usr/bin/env python3
"""Writes the results screen's test pieces from one table: the groups "rackup" (panels, boxes, total
lines, stars, rank words), "rackupo", "rackupc" and "rackuppop" (the three shutter sets), "thanks"
(the thanks card), "f3d" (the 3-D letters A to Z and digits 0 to 9 as small boxes, their camera and
lights), the chunk "results" (the pieces' white image) and the sequences
the screens name (results_seqs.txt). Every flat piece is a quad of its own colour in the units of
the 2-D camera "cam3" (the landscape design screen in tenths: 136.6 x 76.8, y up). Pieces the screen
places (panels, boxes, stars, rank words, the thanks card) are drawn about their origin; the
shutters and total lines stand where their record puts them. Run: results_gen.py OUT_DIR."""
import sys

W, H = 136.6, 76.8
MID = W / 2
# Every piece takes a white image times its colour (the textured "shader1").
IMAGE_ID = 9480

# Placed by the screen: name, colour, x0 y0 x1 y1 about the origin. A panel stands above its total's
# box, the stars and the rank word, so that they show beside it.
PLACED = [
    ("p1",        (40, 55, 90),    -30.0, -18.0, 30.0, 6.0),
    ("p2",        (90, 75, 30),    -30.0, -18.0, 30.0, 6.0),
    ("p1_box",    (150, 30, 30),   -12.0, -4.0, 12.0, 4.0),
    ("p2_box",    (150, 30, 30),   -12.0, -4.0, 12.0, 4.0),
    ("p1_dna",    (20, 90, 70),    -26.0, -22.0, 26.0, 22.0),
    ("p2_dna",    (20, 90, 70),    -26.0, -22.0, 26.0, 22.0),
    ("g_star1",   (255, 200, 30),  -3.0, -3.0, 3.0, 3.0),
    ("s_star1",   (200, 200, 215), -3.0, -3.0, 3.0, 3.0),
    ("l_pitiful", (120, 60, 60),   -12.0, -2.0, 12.0, 2.0),
    ("l_decent",  (60, 120, 60),   -12.0, -2.0, 12.0, 2.0),
    ("l_fearless", (60, 90, 170),  -12.0, -2.0, 12.0, 2.0),
    ("l_warrior", (170, 60, 170),  -12.0, -2.0, 12.0, 2.0),
    ("l_elite",   (255, 140, 0),   -12.0, -2.0, 12.0, 2.0),
]
# The total lines stand at the screen's (-1.5, 4.7) from their records: under each total's box.
LINES = [
    ("p1_totalline", (255, 255, 255), 12.0, 27.6, 64.0, 28.2),
    ("p2_totalline", (255, 255, 255), 75.6, 27.6, 127.6, 28.2),
]
# The shutters: each half of the screen in three bands (01 the top), the locks on the seam; each set
# its own shade. The pop set (no prefix) is the frame the final panel stands in: the edge bands only.
BANDS = [(51.2, H), (25.6, 51.2), (0.0, 25.6)]
SETS = {"rackupo": ("omr", (70, 70, 78)), "rackupc": ("cmr", (58, 58, 64)), "rackuppop": ("", (96, 96, 104))}
EDGE = 4.0
LOCKS = [("L_lock", MID - 5.0, 36.4, MID - 1.0, 40.4), ("R_lock", MID + 1.0, 36.4, MID + 5.0, 40.4),
         ("Top_lock", MID - 2.0, 72.0, MID + 2.0, 75.0)]
LOCK_RGB = (180, 150, 60)
THANKS = ("thanks", (30, 110, 150), -40.0, -12.0, 40.0, 12.0)
# The letters: a box of one colour per character, a unit high, about its middle.
LETTERS = [chr(c) for c in range(ord("A"), ord("Z") + 1)] + [str(d) for d in range(10)]
LETTER_RGB = (230, 230, 240)

# Sequences: the screens' pieces and texts start and stand; the repeating ones loop.
STAND = "frame(0) sleep(1000000)"
LOOP = "frame(0) go: sleep(250) br(go)"
SEQS = ["mrFadeInSeq", "grunge24Seq", "mrCollapseSeq", "mrShadow2Seq", "mrShadow3Seq", "mrDnaSeq",
        "mrPlyrSeq", "mrPlyr2Seq", "mrPlyrAlphaSeq", "mrPlyr2AlphaSeq", "mrBoxSeq", "mrGSPopSeq",
        "mrSSPopSeq", "mrGStarSeq", "mrSStarSeq", "mrScoreWinSeq", "mrShadowHalfSeq",
        "mrRackupHalfSeq", "rankFadeInSeq", "atHiscSeq", "atHiscInd", "f3dSeq"]
REPEAT = ["ScrollSeq", "plMsgJoinP1", "plMsgJoinP2"]


def colour_words(colour):
    c = " ".join(f"{v / 255:.3f}" for v in colour) + " 1"
    return "  ".join([c] * 4)


def quad(out, name, colour, x0, y0, x1, y1):
    out.append(f"d2 {name}")
    out.append("  quad")
    out.append(f"  positions {x0:g} {y0:g} 0  {x1:g} {y0:g} 0  {x1:g} {y1:g} 0  {x0:g} {y1:g} 0")
    out.append("  colours " + colour_words(colour))
    out.append("  texcoords 0 0  1 0  1 1  0 1")
    out.append(f"  imageid {IMAGE_ID}")
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    r = ((x1 - x0) ** 2 + (y1 - y0) ** 2) ** 0.5 / 2 + 0.1
    out.append(f"  bound {cx:g} {cy:g} 0 {r:g}")
    out.append("  text shader=shader1")


# A box a unit on each side about its middle: 12 triangles, each face's normal at its corners.
def box(out, name):
    pos, nor = [], []
    h = 0.5
    # The cube of the data tree's playfield block: its corners in the same turn.
    corners = [
        (-h, -h, -h), (h, -h, -h), (h, h, -h), (-h, -h, -h), (h, h, -h), (-h, h, -h),
        (-h, -h, h), (-h, h, h), (h, h, h), (-h, -h, h), (h, h, h), (h, -h, h),
        (-h, -h, -h), (-h, -h, h), (h, -h, h), (-h, -h, -h), (h, -h, h), (h, -h, -h),
        (-h, h, -h), (h, h, -h), (h, h, h), (-h, h, -h), (h, h, h), (-h, h, h),
        (-h, -h, -h), (-h, h, -h), (-h, h, h), (-h, -h, -h), (-h, h, h), (-h, -h, h),
        (h, -h, -h), (h, -h, h), (h, h, h), (h, -h, -h), (h, h, h), (h, h, -h)]
    normals = [(0, 0, -1)] * 6 + [(0, 0, 1)] * 6 + [(0, -1, 0)] * 6 + [(0, 1, 0)] * 6 + \
              [(-1, 0, 0)] * 6 + [(1, 0, 0)] * 6
    for c in corners:
        pos += [f"{v:g}" for v in c]
    for n in normals:
        nor += [f"{v:g}" for v in n]
    out.append(f"d3 {name}")
    out.append("  positions " + " ".join(pos))
    out.append("  normals " + " ".join(nor))
    for i in range(0, len(corners), 3):
        out.append(f"  face {i} 0 0  {i + 2} 0 0  {i + 1} 0 0")
    out.append("  bound 0 0 0 0.8660254")
    out.append(f"  imageid {IMAGE_ID}")
    out.append("  text shader=shader1")


def header(name, what):
    return [f"# {name}.q7d: written by results_gen.py from its table; do not edit by hand. {what}",
            "chunk wave", ""]


def write(out_dir, name, lines):
    with open(f"{out_dir}/{name}.q7d", "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else "."
    view = header("results", "The pieces' white image.")
    view += ["i1 results-white", "  format rgb", "  size 4 4", f"  id {IMAGE_ID}", "  fill 255 255 255"]
    write(out_dir, "results", view)
    rackup = header("rackup", "The panels, boxes, total lines, stars and rank words.")
    for piece in PLACED + LINES:
        quad(rackup, *piece)
    write(out_dir, "rackup", rackup)
    for group, (prefix, colour) in SETS.items():
        d = header(group, "A shutter set over the play field.")
        for side, (x0, x1) in (("L", (0.0, MID)), ("R", (MID, W))):
            if not prefix:  # the frame: the outer edge of each half
                x0, x1 = (0.0, EDGE) if side == "L" else (W - EDGE, W)
            for i, (y0, y1) in enumerate(BANDS):
                quad(d, f"{prefix}{side}_Shutter0{i + 1}", colour, x0, y0, x1, y1)
        for name, x0, y0, x1, y1 in LOCKS:
            quad(d, prefix + name, LOCK_RGB, x0, y0, x1, y1)
        write(out_dir, group, d)
    thanks = header("thanks", "The thanks card.")
    quad(thanks, *THANKS)
    write(out_dir, "thanks", thanks)
    f3d = header("f3d", "The 3-D letters as boxes, their camera and lights.")
    f3d += ["cam camf3d", "  fov 0.7853982", "  near 0.1", "  far 500", "  position 0 0 12", ""]
    for i, (x, z) in enumerate([(-4, 8), (4, 8)]):
        f3d += [f"lit lightsf3d{i + 1}", "  type point", f"  position {x} 4 {z}", "  colour 1 1 1",
                "  intensity 1", ""]
    for c in LETTERS:
        box(f3d, "f3d" + c)
    write(out_dir, "f3d", f3d)
    seqs = ["# The results screens' sequences: written by results_gen.py; do not edit by hand."]
    seqs += [f"seq {n}( {STAND} )" for n in SEQS]
    seqs += [f"seq {n}( {LOOP} )" for n in REPEAT]
    with open(f"{out_dir}/results_seqs.txt", "w") as f:
        f.write("\n".join(seqs) + "\n")


main()
