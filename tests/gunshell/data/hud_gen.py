#!/usr/bin/env python3
"""Writes the HUD's test pieces (hud.q7d, for q7tool and the harness's q7 writer) and their
sequences (hud_seqs.txt) from one table. Every piece is a flat quad of its own colour in the units
of the HUD's camera "cam3" (the landscape design screen in tenths: 136.6 x 76.8, y up). Pieces the
HUD places itself are drawn about their origin; the others stand where their record puts them.
Player 2's pieces mirror player 1's about the screen's middle. Run: hud_gen.py OUT_DIR."""
import sys

W = 136.6

# name (player 1's, "p1_" taken for "p2_"), colour, x0 y0 x1 y1, placed (about the origin)
PLAYER = [
    ("driveBar",     (90, 90, 90),    0.5, 0.5, 28.0, 1.5, False),
    ("schematics",   (40, 60, 40),    0.5, 10.0, 8.0, 20.0, False),
    ("healthBarBk",  (70, 20, 20),    4.5, 71.0, 34.0, 76.3, False),
    ("lock",         (120, 60, 160),  30.0, 10.0, 34.0, 14.0, False),
    ("cord",         (60, 60, 120),   0.5, 22.0, 2.0, 70.0, False),
    ("edgeglow",     (30, 80, 110),   0.0, 0.0, 0.4, 76.8, False),
    ("healthInlay",  (140, 100, 40),  1.0, 71.0, 4.0, 76.3, False),
    ("ammoBar1",     (20, 30, 80),    2.0, 0.8, 25.5, 5.4, False),
    ("secondaryBar", (30, 70, 30),    27.0, 0.8, 50.0, 5.4, False),
    ("lschematics",  (50, 50, 70),    10.0, 10.0, 18.0, 20.0, False),
    ("weaponInlay",  (80, 50, 30),    20.0, 10.0, 28.0, 20.0, False),
    ("secGlow",      (60, 120, 60),   27.0, 5.6, 50.0, 6.2, False),
    ("mtd_weapon",   (100, 100, 30),  2.0, 8.0, 12.0, 9.0, False),
    ("mounted_gun",  (130, 130, 30),  13.0, 8.0, 20.0, 9.0, False),
    ("htsk_weapon",  (100, 30, 100),  2.0, 8.0, 12.0, 9.0, False),
    ("htsk_gun",     (130, 30, 130),  13.0, 8.0, 20.0, 9.0, False),
    ("lock_bar",     (160, 80, 200),  30.0, 14.5, 34.0, 15.5, False),
    # Placed by the HUD: the health bars about their middle, the strips about theirs, the right
    # cover from the gun's end away from it, icons beside the gun.
    ("healthBar2",   (230, 30, 30),   -14.0, -1.4, 14.0, 1.4, True),
    ("healthBar",    (255, 110, 110), -14.0, -1.4, 14.0, 1.4, True),
    ("Bullets_AR",   (255, 200, 0),   -7.245, -1.5, 7.245, 1.5, True),
    ("Bullets_SG",   (255, 150, 0),   -7.245, -1.5, 7.245, 1.5, True),
    ("Bullets_MG",   (255, 220, 80),  -7.245, -1.5, 7.245, 1.5, True),
    ("Bullets_HG",   (230, 180, 40),  -7.245, -1.5, 7.245, 1.5, True),
    ("Charge_Tazer", (80, 200, 255),  -7.245, -1.5, 7.245, 1.5, True),
    ("BulletCovR",   (10, 10, 10),    -14.49, -1.7, 0.0, 1.7, True),
    ("BulletCovL",   (10, 10, 10),    0.0, -1.7, 1.0, 1.7, True),
    ("LvBull_AR",    (255, 240, 160), -0.4, -0.8, 0.4, 0.8, True),
    ("LvBull_SG",    (255, 240, 160), -0.4, -0.8, 0.4, 0.8, True),
    ("LvBull_MG",    (255, 240, 160), -0.4, -0.8, 0.4, 0.8, True),
    ("LvBull_HG",    (255, 240, 160), -0.4, -0.8, 0.4, 0.8, True),
    ("Gun_AR",       (200, 200, 220), 1.0, -2.0, 5.0, 2.0, True),
    ("Gun_SG",       (200, 170, 140), 1.0, -2.0, 5.0, 2.0, True),
    ("Gun_MG",       (170, 200, 170), 1.0, -2.0, 5.0, 2.0, True),
    ("Gun_Tazer",    (140, 200, 230), 1.0, -2.0, 5.0, 2.0, True),
    ("Gun_Turret",   (160, 160, 160), 1.0, -2.0, 5.0, 2.0, True),
    ("Gun_HG",       (200, 140, 200), 1.0, -2.0, 5.0, 2.0, True),
    ("shotgun",      (255, 255, 255), 1.0, 2.5, 6.0, 3.5, True),
    ("reload1",      (255, 60, 200),  -2.0, -1.0, 2.0, 1.0, True),
    ("reload2",      (255, 60, 200),  -3.0, -1.5, 3.0, 1.5, True),
    ("reload2_gun",  (255, 120, 220), -1.0, -0.5, 1.0, 0.5, True),
    ("reload2_clip", (255, 120, 220), -1.0, -0.5, 1.0, 0.5, True),
    ("reload2_box",  (255, 120, 220), -1.0, -0.5, 1.0, 0.5, True),
    ("reload2_hit",  (255, 120, 220), -1.0, -0.5, 1.0, 0.5, True),
]
ITEMS = ["stickybomb", "EMP", "stkymine", "newgrenade", "linelaunch", "powercell", "airstrike",
         "missile", "Specl_StkyB", "Specl_EMP", "Specl_StkyM", "Specl_FGrnd", "Specl_LLnchr",
         "Specl_Pwrcel", "Specl_Airstr", "Specl_Htskr", "text_nades"]
# Shared pieces: the tug-of-war meter about the screen's middle, the muzzle flashes.
SHARED = [
    ("tug_blue",       (40, 90, 255),   0.0, 60.0, 45.423, 62.0, False),
    ("tug_yellow",     (255, 230, 0),   -45.423, 60.0, 0.0, 62.0, False),
    ("tug_bluetipL",   (20, 50, 160),   44.59, 59.5, 45.59, 62.5, False),
    ("tug_yellowtipR", (160, 140, 0),   91.013, 59.5, 92.013, 62.5, False),
    ("tug_meter",      (255, 255, 255), 69.39, 58.5, 70.59, 63.5, False),
    ("tug_gauge",      (60, 60, 60),    45.59, 57.0, 91.013, 57.6, False),
    ("tug_scoreBkL",   (20, 40, 100),   36.0, 64.0, 50.0, 68.0, False),
    ("tug_killsL",     (60, 90, 180),   38.0, 68.5, 48.0, 70.0, False),
    ("tug_wiresL",     (40, 40, 90),    50.0, 65.5, 54.0, 66.5, False),
    ("tug_scoreBkR",   (100, 90, 10),   86.6, 64.0, 100.6, 68.0, False),
    ("tug_killsR",     (180, 160, 40),  88.6, 68.5, 98.6, 70.0, False),
    ("tug_wiresR",     (90, 80, 20),    82.6, 65.5, 86.6, 66.5, False),
    ("muzflash_ylw2",  (255, 255, 150), -1.0, -1.0, 1.0, 1.0, True),
    ("muzflash_ylw3",  (255, 255, 190), -1.0, -1.0, 1.0, 1.0, True),
]
# The tug bars grow from the gauge's ends (x 45.59 and 91.013, 45.423 apart) and meet at the
# meter, whose x the HUD sets to 45.423 t - 24.399 from its middle at 69.99.
# The HUD draws with the textured "shader1": every piece takes a white image times its colour.
IMAGE_ID = 9460
TUG_ORIGIN = {"tug_blue": 45.59, "tug_yellow": 91.013}

# Sequences: the pop-ins and the rest start and stand; the pulse and the blinks repeat.
POP = ["drvBar", "schem", "hBarBk", "kBar", "ucrds", "edgGlw", "hInlay", "mowp", "mogu", "aBar",
       "lcrds", "sBar", "lschem", "wInlay", "sGlw"]
OTHER = ["KillPopSeq", "Kill2PopSeq", "tugSBPopSeq", "tugBlPopSeq", "tugMtrPopSeq", "tugYlwPopSeq",
         "tugGgPopSeq", "liveBulletSeq", "ammoHUD1Seq", "ammoHUD2Seq", "gunName1Seq",
         "gunName2Seq", "bombUsedSeq", "ammoBomb1Seq", "ammoBomb2Seq", "mountwpSeq",
         "mountwp2Seq", "mountgnSeq", "mountgn2Seq", "ammoCvSeq", "ammoCv2Seq", "hbarSeq",
         "hbar2Seq", "ammoBarXSeq", "ammoBarX2Seq", "lcrdsXSeq", "lcrdsX2Seq", "secBarXSeq",
         "secBarX2Seq", "wpnInlayXSeq", "wpnInlayX2Seq", "kBarSeq", "kBar2Seq", "reloadSeq",
         "reloadClipSeq", "reloadBoxSeq"]
REPEAT = ["pulseSeq", "blinkTxtSeq", "p1BlinkTxtSeq"]
STAND = "frame(0) sleep(1000000)"
LOOP = "frame(0) go: sleep(250) br(go)"


def quad(out, name, colour, x0, y0, x1, y1, translation=None):
    c = " ".join(f"{v / 255:.3f}" for v in colour) + " 1"
    out.append(f"d2 {name}")
    out.append("  quad")
    out.append(f"  positions {x0:g} {y0:g} 0  {x1:g} {y0:g} 0  {x1:g} {y1:g} 0  {x0:g} {y1:g} 0")
    out.append("  colours " + "  ".join([c] * 4))
    out.append("  texcoords 0 0  1 0  1 1  0 1")
    out.append(f"  imageid {IMAGE_ID}")
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    r = ((x1 - x0) ** 2 + (y1 - y0) ** 2) ** 0.5 / 2 + 0.1
    out.append(f"  bound {cx:g} {cy:g} 0 {r:g}")
    if translation is not None:
        out.append(f"  translation {translation:g} 0 0")


def mirror(x0, x1, placed):
    return (-x1, -x0) if placed else (W - x1, W - x0)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else "."
    d = ["# hud.q7: written by hud_gen.py from its table; do not edit by hand. The HUD's pieces",
         "# as flat quads of their own colours in the units of the camera \"cam3\".",
         "chunk hud", "",
         "cam hudcam", "  ortho", "  fov 0.8", "  orthowidth 136.6", "  near 0.1", "  far 100000",
         "  position 68.3 38.4 100", "",
         "i1 hud-white", "  format rgb", "  size 4 4", f"  id {IMAGE_ID}", "  fill 255 255 255", ""]
    for name, colour, x0, y0, x1, y1, placed in PLAYER:
        quad(d, "p1_" + name, colour, x0, y0, x1, y1)
        m0, m1 = mirror(x0, x1, placed)
        quad(d, "p2_" + name, colour, m0, y0, m1, y1)
    for i, name in enumerate(ITEMS):
        colour = (90 + 9 * i, 200 - 6 * i, 60 + 10 * i)
        quad(d, "p1_" + name, colour, -1.2, -1.2, 1.2, 1.2)
        quad(d, "p2_" + name, colour, -1.2, -1.2, 1.2, 1.2)
    quad(d, "p2_stkybomb", (90, 200, 60), -1.2, -1.2, 1.2, 1.2)
    for name, colour, x0, y0, x1, y1, placed in SHARED:
        origin = TUG_ORIGIN.get(name)
        if origin:
            quad(d, name, colour, x0, y0, x1, y1, origin)
        else:
            quad(d, name, colour, x0, y0, x1, y1)
    with open(f"{out_dir}/hud.q7d", "w") as f:
        f.write("\n".join(d) + "\n")
    seqs = ["# The HUD's sequences: written by hud_gen.py; do not edit by hand."]
    names = [p + "PopSeq" for p in POP] + [p + "2PopSeq" for p in POP] + OTHER
    seqs += [f"seq {n}( {STAND} )" for n in names]
    seqs += [f"seq {n}( {LOOP} )" for n in REPEAT]
    with open(f"{out_dir}/hud_seqs.txt", "w") as f:
        f.write("\n".join(seqs) + "\n")


main()
