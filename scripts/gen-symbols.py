#!/usr/bin/env python3
"""Generates the point-class symbols in data/symbols/ from the default classifier.

Input:  data/classifier/ПЛАНКАТ.xml
Output: data/symbols/svg/<class code>.svg   one pictogram per class that may be drawn as a point
        data/symbols/СТИЛИ_ПЛАНКАТ.xml      the symbol list: one "Подраздел" per subsection, one
                                            "Стиль" (class guid, image "symbols/<code>.png") per class

A pictogram is the picture of the class's subsection (its family), in the colour of its section, over
a short label of the class: the abbreviation its caption gives in parentheses, the voltage of a
substation, or the initials of its caption's words. Labels are unique within a family. The build
renders the SVGs to PNG (rsvg-convert); the output is committed, so the build never runs this script.

Usage: scripts/gen-symbols.py
"""
import os
import re
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape, quoteattr

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLASSIFIER = os.path.join(ROOT, "data", "classifier", "ПЛАНКАТ.xml")
OUT = os.path.join(ROOT, "data", "symbols")
POINT = "точечный"

# Dark colours by the first four digits of the class code (the section): legible on the white,
# red and yellow backgrounds the status styles paint under the picture.
SECTION_COLOURS = {
    "6020": None,  # by the subsection group below
    "6040": "#5b3a1a",
    "6050": "#1b5e20",
    "6060": "#4a148c",
    "6090": "#3e2723",
    "7030": "#004d40",
    "7050": "#263238",
    "7060": "#0d47a1",
}
GROUP_COLOURS = {"60201": "#0d3c8c", "60202": "#6d4c41", "60203": "#212121", "60204": "#4a148c", "60205": "#004d40"}

# Pictograms in a 60 x 60 box; "S" stands for the colour.
G = {}
G["book"] = ('<path d="M4 12 L29 18 L29 56 L4 50 Z M56 12 L31 18 L31 56 L56 50 Z" fill="S"/>'
             '<path d="M9 22 L24 26 M9 30 L24 34 M36 26 L51 22 M36 34 L51 30" stroke="#fff" stroke-width="2.5"/>')
G["star"] = '<path d="M30 3 L37 22 L57 22 L41 34 L47 54 L30 42 L13 54 L19 34 L3 22 L23 22 Z" fill="S"/>'
G["ball"] = ('<circle cx="30" cy="30" r="25" fill="none" stroke="S" stroke-width="5"/>'
             '<path d="M5 30 H55 M30 5 C16 18 16 42 30 55 M30 5 C44 18 44 42 30 55" fill="none" stroke="S" stroke-width="4"/>')
G["plus"] = '<path d="M21 4 H39 V21 H56 V39 H39 V56 H21 V39 H4 V21 H21 Z" fill="S"/>'
G["heart"] = '<path d="M30 55 C8 38 2 28 4 18 C6 6 22 2 30 14 C38 2 54 6 56 18 C58 28 52 38 30 55 Z" fill="S"/>'
G["bed"] = ('<path d="M4 14 V52 M4 40 H56 V52 M4 30 H56 V40" fill="none" stroke="S" stroke-width="5"/>'
            '<circle cx="15" cy="24" r="6" fill="S"/>')
G["sun"] = ('<circle cx="30" cy="30" r="13" fill="S"/>'
            '<path d="M30 2 V11 M30 49 V58 M2 30 H11 M49 30 H58 M10 10 L16 16 M44 44 L50 50 M10 50 L16 44 M44 16 L50 10"'
            ' stroke="S" stroke-width="5"/>')
G["columns"] = ('<path d="M2 20 L30 4 L58 20 Z" fill="S"/><rect x="4" y="50" width="52" height="7" fill="S"/>'
                '<path d="M11 24 V48 M24 24 V48 M36 24 V48 M49 24 V48" stroke="S" stroke-width="6"/>')
G["tree"] = '<circle cx="30" cy="22" r="19" fill="S"/><rect x="26" y="36" width="8" height="22" fill="S"/>'
G["factory"] = ('<path d="M2 58 V28 L16 18 V28 L30 18 V28 L44 18 V4 H54 V58 Z" fill="S"/>'
                '<path d="M10 40 H18 M26 40 H34" stroke="#fff" stroke-width="5"/>')
G["sprout"] = ('<path d="M30 58 V24" stroke="S" stroke-width="5"/>'
               '<path d="M30 30 C10 32 4 16 6 6 C20 6 30 14 30 30 Z M30 38 C50 40 56 24 54 14 C40 14 30 22 30 38 Z" fill="S"/>')
G["gear"] = ('<path d="M26 2 H34 L36 10 L44 14 L51 9 L56 15 L51 22 L54 28 L58 30 L58 34 L51 37 L49 44 L53 51 L47 56 L40 51'
             ' L34 54 L34 58 H26 L24 51 L17 48 L10 53 L5 47 L10 40 L7 34 L2 32 V26 L10 23 L13 16 L8 9 L14 4 L21 9 L26 7 Z" fill="S"/>'
             '<circle cx="30" cy="30" r="9" fill="#fff"/>')
G["bin"] = ('<path d="M8 12 H52 M22 12 V5 H38 V12" fill="none" stroke="S" stroke-width="5"/>'
            '<path d="M12 16 H48 L44 58 H16 Z" fill="S"/><path d="M24 24 V50 M36 24 V50" stroke="#fff" stroke-width="3"/>')
G["rails"] = ('<path d="M18 2 L10 58 M42 2 L50 58" stroke="S" stroke-width="5"/>'
              '<path d="M10 10 H50 M8 24 H52 M6 38 H54 M4 52 H56" stroke="S" stroke-width="4"/>')
G["box"] = ('<path d="M30 4 L56 16 V44 L30 56 L4 44 V16 Z" fill="S"/>'
            '<path d="M4 16 L30 28 L56 16 M30 28 V56" fill="none" stroke="#fff" stroke-width="3"/>')
G["bus"] = ('<rect x="6" y="4" width="48" height="46" rx="8" fill="S"/><rect x="12" y="10" width="36" height="18" fill="#fff"/>'
            '<circle cx="17" cy="40" r="4" fill="#fff"/><circle cx="43" cy="40" r="4" fill="#fff"/>'
            '<path d="M12 50 V58 M48 50 V58" stroke="S" stroke-width="6"/>')
G["depot"] = ('<path d="M2 24 L30 4 L58 24" fill="none" stroke="S" stroke-width="5"/>'
              '<rect x="14" y="26" width="32" height="24" rx="4" fill="S"/><rect x="18" y="30" width="24" height="9" fill="#fff"/>'
              '<path d="M18 50 V57 M42 50 V57" stroke="S" stroke-width="5"/>')
G["car"] = ('<path d="M4 44 V32 L12 30 L20 14 H40 L48 30 L56 32 V44 Z" fill="S"/><path d="M22 18 H38 L43 29 H17 Z" fill="#fff"/>'
            '<circle cx="16" cy="46" r="7" fill="S" stroke="#fff" stroke-width="3"/>'
            '<circle cx="44" cy="46" r="7" fill="S" stroke="#fff" stroke-width="3"/>')
G["stop"] = ('<path d="M30 24 V58" stroke="S" stroke-width="5"/><circle cx="30" cy="17" r="15" fill="S"/>'
             '<path d="M22 12 H38 M22 20 H38" stroke="#fff" stroke-width="3"/>')
G["plane"] = ('<path d="M27 4 H33 L34 22 L58 34 V40 L34 33 L33 48 L41 54 V58 L30 55 L19 58 V54 L27 48 L26 33 L2 40 V34 L26 22 Z"'
              ' fill="S"/>')
G["anchor"] = ('<circle cx="30" cy="9" r="6" fill="none" stroke="S" stroke-width="4"/>'
               '<path d="M30 15 V55 M16 24 H44 M6 34 C8 50 20 55 30 55 C40 55 52 50 54 34" fill="none" stroke="S" stroke-width="5"/>'
               '<path d="M2 38 L6 28 L12 37 Z M58 38 L54 28 L48 37 Z" fill="S"/>')
G["barrier"] = ('<path d="M8 6 V58" stroke="S" stroke-width="6"/><rect x="12" y="20" width="46" height="12" fill="S"/>'
                '<path d="M22 20 L18 32 M34 20 L30 32 M46 20 L42 32" stroke="#fff" stroke-width="4"/>')
G["bridge"] = ('<path d="M2 22 H58" stroke="S" stroke-width="6"/>'
               '<path d="M6 22 V56 M54 22 V56 M6 56 C6 34 54 34 54 56" fill="none" stroke="S" stroke-width="5"/>')
G["bolt"] = '<path d="M36 2 L10 34 H28 L22 58 L50 24 H32 Z" fill="S"/>'
G["boltring"] = ('<circle cx="30" cy="30" r="26" fill="none" stroke="S" stroke-width="4"/>'
                 '<path d="M34 8 L16 34 H28 L24 52 L44 26 H32 Z" fill="S"/>')
G["flame"] = ('<path d="M30 2 C36 16 50 24 50 40 C50 52 40 58 30 58 C20 58 10 52 10 40 C10 30 16 24 20 16 C22 26 26 28 28 28'
              ' C28 18 26 10 30 2 Z" fill="S"/>')
G["drop"] = '<path d="M30 2 C38 18 50 28 50 40 C50 51 41 58 30 58 C19 58 10 51 10 40 C10 28 22 18 30 2 Z" fill="S"/>'
G["derrick"] = ('<path d="M30 2 L12 58 M30 2 L48 58 M18 40 H42 M22 26 H38 M18 40 L38 26 M42 40 L22 26" fill="none" stroke="S"'
                ' stroke-width="4"/><path d="M6 58 H54" stroke="S" stroke-width="5"/>')
G["heat"] = ('<path d="M14 56 C6 44 22 36 14 24 C8 14 18 8 14 2 M30 56 C22 44 38 36 30 24 C24 14 34 8 30 2'
             ' M46 56 C38 44 54 36 46 24 C40 14 50 8 46 2" fill="none" stroke="S" stroke-width="5"/>')
G["sewer"] = ('<path d="M4 8 H40 V40" fill="none" stroke="S" stroke-width="8"/>'
              '<path d="M28 38 H52 L40 56 Z" fill="S"/>')
G["antenna"] = ('<path d="M30 20 L18 58 M30 20 L42 58 M22 46 H38" fill="none" stroke="S" stroke-width="4"/>'
                '<circle cx="30" cy="17" r="5" fill="S"/>'
                '<path d="M18 6 C12 12 12 22 18 28 M42 6 C48 12 48 22 42 28 M10 1 C1 10 1 24 10 33 M50 1 C59 10 59 24 50 33"'
                ' fill="none" stroke="S" stroke-width="3"/>')
G["dam"] = ('<path d="M16 4 H30 L40 56 H6 Z" fill="S"/>'
            '<path d="M40 18 C44 14 48 22 52 18 C55 15 57 18 58 18 M44 32 C47 28 51 36 55 32 M46 46 C49 42 53 50 57 46"'
            ' fill="none" stroke="S" stroke-width="3"/>')
G["shield"] = '<path d="M30 2 L54 10 V28 C54 44 42 54 30 58 C18 54 6 44 6 28 V10 Z" fill="S"/>'
G["bars"] = ('<rect x="6" y="4" width="48" height="52" fill="none" stroke="S" stroke-width="5"/>'
             '<path d="M18 4 V56 M30 4 V56 M42 4 V56 M6 30 H54" stroke="S" stroke-width="4"/>')
G["warning"] = ('<path d="M30 2 L58 56 H2 Z" fill="S"/><path d="M30 20 V40" stroke="#fff" stroke-width="6"/>'
                '<circle cx="30" cy="48" r="3.5" fill="#fff"/>')
G["grave"] = '<path d="M30 2 V44 M16 16 H44 M20 28 L40 24" stroke="S" stroke-width="6"/><path d="M4 58 C10 44 50 44 56 58 Z" fill="S"/>'
G["gauge"] = ('<path d="M4 44 A26 26 0 0 1 56 44" fill="none" stroke="S" stroke-width="6"/>'
              '<path d="M30 44 L46 20" stroke="S" stroke-width="5"/><circle cx="30" cy="44" r="6" fill="S"/>'
              '<path d="M4 54 H56" stroke="S" stroke-width="4"/>')
G["paw"] = ('<ellipse cx="30" cy="42" rx="16" ry="13" fill="S"/><circle cx="10" cy="26" r="6" fill="S"/>'
            '<circle cx="22" cy="12" r="6" fill="S"/><circle cx="38" cy="12" r="6" fill="S"/><circle cx="50" cy="26" r="6" fill="S"/>')
G["diamond"] = '<path d="M30 2 L58 30 L30 58 L2 30 Z" fill="none" stroke="S" stroke-width="6"/><circle cx="30" cy="30" r="8" fill="S"/>'
G["column"] = ('<rect x="8" y="4" width="44" height="8" fill="S"/><rect x="4" y="50" width="52" height="8" fill="S"/>'
               '<rect x="16" y="12" width="28" height="38" fill="S"/>'
               '<path d="M24 14 V48 M30 14 V48 M36 14 V48" stroke="#fff" stroke-width="2.5"/>')
G["fir"] = '<path d="M30 2 L46 22 H38 L52 40 H34 V58 H26 V40 H8 L22 22 H14 Z" fill="S"/>'
G["waverisk"] = ('<path d="M30 2 L58 56 H2 Z" fill="none" stroke="S" stroke-width="5"/>'
                 '<path d="M14 44 C20 36 24 50 30 42 C36 34 40 48 46 40" fill="none" stroke="S" stroke-width="4"/>')
G["techrisk"] = ('<path d="M30 2 L58 56 H2 Z" fill="none" stroke="S" stroke-width="5"/>'
                 '<circle cx="30" cy="38" r="5" fill="S"/>'
                 '<path d="M30 38 L22 24 A16 16 0 0 1 38 24 Z M30 38 L46 40 A16 16 0 0 1 38 52 Z M30 38 L22 52 A16 16 0 0 1 14 40 Z"'
                 ' fill="S"/>')
G["crystal"] = ('<path d="M16 4 H44 L58 22 L30 58 L2 22 Z" fill="S"/>'
                '<path d="M2 22 H58 M16 4 L24 22 L30 58 L36 22 L44 4" fill="none" stroke="#fff" stroke-width="2.5"/>')
G["sunwave"] = ('<circle cx="30" cy="22" r="12" fill="S"/>'
                '<path d="M30 2 V6 M12 22 H8 M52 22 H48 M17 9 L14 6 M43 9 L46 6" stroke="S" stroke-width="4"/>'
                '<path d="M4 44 C12 36 18 52 26 44 C34 36 40 52 48 44 C52 40 56 44 58 44 M4 56 C12 48 18 62 26 56 C34 48 40 62 48 56"'
                ' fill="none" stroke="S" stroke-width="4"/>')
G["hazard"] = ('<path d="M30 2 L58 56 H2 Z" fill="S"/>'
               '<path d="M30 18 C34 28 40 32 40 40 C40 46 35 50 30 50 C25 50 20 46 20 40 C20 32 26 28 30 18 Z" fill="#fff"/>')
G["spring"] = ('<path d="M30 2 C36 14 44 20 44 30 C44 38 38 42 30 42 C22 42 16 38 16 30 C16 20 24 14 30 2 Z" fill="S"/>'
               '<ellipse cx="30" cy="52" rx="26" ry="6" fill="none" stroke="S" stroke-width="3"/>')

# The pictogram of each subsection (by its Latin name).
FAMILY = {
    "Education": "book", "Culture": "star", "Sport": "ball", "Health": "plus", "Social": "heart",
    "Recreation": "bed", "Resort": "sun", "AuthorityService": "columns", "Public": "tree",
    "Manufacturing": "factory", "Agriculture": "sprout", "ServiceFacility": "gear", "WasteFacility": "bin",
    "RailwayFacility": "rails", "TranspLogisticObj": "box", "PublicTransportObj": "bus",
    "PublicTransportService": "depot", "AutoService": "car", "PublicTransportStops": "stop",
    "AirTransportObj": "plane", "WaterTransportObj": "anchor", "CustomControl": "barrier",
    "TransportObj": "bridge", "ElectricPowerStation": "boltring", "ElectricTransformer": "bolt",
    "GasFacility": "flame", "OilFacility": "derrick", "ThermalFacility": "heat", "WaterFacility": "drop",
    "SewerFacility": "sewer", "TelecomFacility": "antenna", "HydraulicStructures": "dam",
    "EngProtectionObj": "shield", "Prison": "bars", "EmergencyProtectionObj": "warning", "Cemetery": "grave",
    "EnvMonitoring": "gauge", "WildlifeProtection": "paw", "OtherObject": "diamond", "Heritage": "column",
    "NatureProtectArea": "fir", "NaturalRiskZone": "waverisk", "TechnoRiskArea": "techrisk",
    "MineralDep": "crystal", "ResortArea": "sunwave", "EnvDanger": "hazard", "Hydro": "spring",
}

STOP_WORDS = {"в", "и", "с", "по", "для", "на", "из", "от", "ее", "их", "или", "т.", "ч.", "том", "числе", "кроме", "иные",
              "иной", "иная", "иное", "прочие", "прочих", "объект", "объекты", "объектов", "организация", "организации",
              "предприятие", "территории", "подверженные", "месторождения", "сооружения", "гидротехнические"}


def label_of(caption):
    m = re.search(r"\(([А-ЯЁA-Z][А-ЯЁA-Zа-яёa-z]{1,5})\)", caption)
    if m:
        return m.group(1)
    m = re.search(r"(\d+) кВ", caption)
    if m:
        return m.group(1) + ("п" if "преобраз" in caption else "")
    words = [w for w in re.findall(r"[А-ЯЁа-яёA-Za-z]+", caption) if w.lower() not in STOP_WORDS and len(w) > 2]
    if not words:
        words = re.findall(r"[А-ЯЁа-яёA-Za-z]+", caption)
    if len(words) == 1:
        return words[0][:3].capitalize()
    return "".join(w[0] for w in words[:3]).upper()


def svg(glyph, colour, label):
    size = {1: 40, 2: 40, 3: 36, 4: 29}.get(len(label), 24)
    body = G[glyph].replace('"S"', quoteattr(colour))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="96" height="96" viewBox="0 0 100 100">\n'
            f'  <g transform="translate(22 2) scale(0.933)">{body}</g>\n'
            f'  <text x="50" y="95" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" font-size="{size}"'
            f' fill="#000">{escape(label)}</text>\n'
            '</svg>\n')


def main():
    root = ET.parse(CLASSIFIER).getroot()
    groups = []  # (subsection element, [(class element, label)])

    def walk(node, form, group):
        for child in node:
            if child.tag == "Раздел":
                walk(child, child.get("geometryForm", ""), None)
            elif child.tag == "Подраздел":
                group = (child, [])
                groups.append(group)
                walk(child, child.get("geometryForm", form), group)
            elif child.tag == "КЛАСС":
                own = child.get("geometryForm", form)
                if POINT in own:
                    group[1].append(child)
                walk(child, own, group)

    walk(root, "", None)
    os.makedirs(os.path.join(OUT, "svg"), exist_ok=True)
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<СТИЛИ_ПЛАНКАТ>"]
    written = set()
    for sub, classes in groups:
        if not classes:
            continue
        name = sub.get("name")
        lines.append(f"  <Подраздел name={quoteattr(name)} caption={quoteattr(sub.get('caption'))}>")
        used = {}
        for cls in classes:
            code = cls.get("code")
            label = label_of(cls.get("caption"))
            if label in used:
                used[label] += 1
                label = label[:3] + str(used[label])
            else:
                used[label] = 1
            colour = SECTION_COLOURS.get(code[:4]) or GROUP_COLOURS[code[:5]]
            with open(os.path.join(OUT, "svg", code + ".svg"), "w", encoding="utf-8", newline="\n") as f:
                f.write(svg(FAMILY[name], colour, label))
            written.add(code + ".svg")
            lines.append(f"    <Стиль guid={quoteattr(cls.get('guid'))} image=\"symbols/{code}.png\" caption={quoteattr(cls.get('caption'))}/>")
        lines.append("  </Подраздел>")
    lines.append("</СТИЛИ_ПЛАНКАТ>")
    for stale in set(os.listdir(os.path.join(OUT, "svg"))) - written:
        os.remove(os.path.join(OUT, "svg", stale))
    with open(os.path.join(OUT, "СТИЛИ_ПЛАНКАТ.xml"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    print(f"{len(written)} symbols")


if __name__ == "__main__":
    main()
