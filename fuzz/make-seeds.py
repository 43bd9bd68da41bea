#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target (fuzz/corpus/<target>/) and the dictionaries of the XML
targets (fuzz/dict/<target>.dict): small valid inputs from the test fixtures and the default classifier
package, and variants that reach the readers' other paths (encodings, byte-order marks, stored and
deflated members). Run it again after changing a format; the output is deterministic."""
import base64
import io
import json
import re
import shutil
import struct
import xml.etree.ElementTree as ET
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FUZZ = ROOT / "fuzz"
CORPUS = FUZZ / "corpus"
DICT = FUZZ / "dict"

CLASSIFIER = "ПЛАНКАТ.xml"
REFBOOKS = "РЕЕСТР_СЛОВАРЕЙ_10.xml"
LINKS = "СВЯЗЬ_ЗЕМИС_10.xml"
STYLES = "СТИЛИ_ПЛАНКАТ.xml"
MEMBER_SEPARATOR = "\n@@@@\n"  # FuzzPackageFolder's separator


def fixture(name):
    """A raw-string constant of the classifier test fixtures."""
    text = (ROOT / "tests/classifier/ClassifierFixtures.cpp").read_text(encoding="utf-8")
    return re.search(r'const char\* const ' + name + r' = R"\((.*?)\)";', text, re.S).group(1)


def link_table_fixture():
    text = (ROOT / "tests/classifier/LinkTableTest.cpp").read_text(encoding="utf-8")
    return re.search(r'const char\* const kTable = R"\((.*?)\)";', text, re.S).group(1)


def trimmed_default(member, keep):
    """The default package's member cut down to its first elements: keep(root) prunes the tree."""
    tree = ET.parse(ROOT / "data/classifier" / member)
    keep(tree.getroot())
    ET.indent(tree)
    out = io.BytesIO()
    tree.write(out, encoding="utf-8", xml_declaration=True)
    return out.getvalue().decode("utf-8")


def first_children(node, count):
    for child in list(node)[count:]:
        node.remove(child)


def prune_classifier(root):
    first_children(root, 1)
    for section in root:
        subsections = [c for c in section if c.tag == "Подраздел"]
        for extra in subsections[1:]:
            section.remove(extra)
        for sub in subsections[:1]:
            classes = [c for c in sub if c.tag == "КЛАСС"]
            for extra in classes[2:]:
                sub.remove(extra)


def prune_refbooks(root):
    first_children(root, 3)
    for book in root:
        first_children(book, 4)


def prune_styles(root):
    """One complex set of each geometry and one symbol set."""
    seen = set()
    for node in list(root):
        key = (node.get("type"), node.get("geometryType") if node.get("type") == "complex" else None)
        if key in seen:
            root.remove(node)
        seen.add(key)


def painters_base64():
    """A host painter collection in its binary form (Base64): a standard, a text and a symbol painter
    whose picture holds the named figures the symbol sets switch (rings, picture, cross)."""
    def text(value):
        raw = value.encode("utf-8")
        return struct.pack("<I", len(raw)) + raw

    def pen(width, colour):
        return struct.pack("<dIid", width, colour, 0, 1.0)

    def figure(kind, name):
        return (struct.pack("<i", kind) + text(name) + b"\x01" + struct.pack("<4d", 0, 0, 10, 10) + pen(0.25, 0) +
                struct.pack("<Ii", 0xFFFFFF, 1) + text("") + b"\x00")

    figures = [(1, "_border3"), (1, "_border2"), (1, "_border1"), (6, "_picture"), (3, "_cross"), (1, "")]
    standard = struct.pack("<i", 0) + text("существующий") + pen(0.5, 0x80) + struct.pack("<Ii", 0xFFFFFF, 1)
    label = struct.pack("<i", 1) + text("подпись") + text("DejaVu Sans") + struct.pack("<dId", 8, 0, 1.0)
    symbol = (struct.pack("<i", 2) + text("символ") + struct.pack("<id4d", 0, 1.0, 0, 0, 10, 10) +
              struct.pack("<I", len(figures)) + b"".join(figure(k, n) for k, n in figures))
    data = b"ZPNT" + struct.pack("<HI", 1, 3) + standard + label + symbol
    return base64.b64encode(data).decode("ascii")


def style_set_variants():
    painters = painters_base64()
    space = "{C77D2713-F201-4296-96B1-3A4ED3DD35C3}"
    return ('<?xml version="1.0" encoding="utf-8"?>\n<СВЯЗЬ_ЗЕМИС>\n'
            '  <MetaObjectStyle guid="g1" styleId="' + space + '7" geometryType="">'
            '<style status="existing">' + painters + '</style><style status="нет">' + painters + '</style>'
            '<style status="plannedForPlacement"></style><style status="plannedToBeEliminated">AAA=</style>'
            '</MetaObjectStyle>\n'
            '  <MetaObjectStyle type="SYMBOL" guid="g2" styleId="' + space + '9"/>\n'
            '  <MetaObjectStyle type="Complex" guid="g3" styleId=""/>\n'
            '  <MetaObjectStyle type="default" guid="g4" styleId="' + space + '8"/>\n'
            '</СВЯЗЬ_ЗЕМИС>\n')


def zip_bytes(members, compression):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", compression) as archive:
        for name, text in members:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = compression
            archive.writestr(info, text.encode("utf-8") if isinstance(text, str) else text)
    return out.getvalue()


class Cp866Info(zipfile.ZipInfo):
    """A member whose name is stored in CP866 without the UTF-8 flag, as Russian archivers write it."""

    def _encodeFilenameFlags(self):
        return self.filename.encode("cp866"), self.flag_bits & ~0x800


def cp866_zip(members):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, text in members:
            info = Cp866Info(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, text.encode("utf-8"))
    return out.getvalue()


def gml(body):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<gml:FeatureCollection xmlns="http://example.org/plan" xmlns:gml="http://www.opengis.net/gml">\n'
            + body + "\n</gml:FeatureCollection>\n")


def gml_samples():
    ring = "<gml:LinearRing><gml:coordinates>0,0 10,0 10,10 0,10 0,0</gml:coordinates></gml:LinearRing>"
    hole = "<gml:LinearRing><gml:coordinates>2,2 3,2 3,3 2,2</gml:coordinates></gml:LinearRing>"
    polygon = ("<gml:MultiPolygon><gml:polygonMember><gml:Polygon><gml:outerBoundaryIs>" + ring +
               "</gml:outerBoundaryIs><gml:innerBoundaryIs>" + hole +
               "</gml:innerBoundaryIs></gml:Polygon></gml:polygonMember></gml:MultiPolygon>")
    line = ("<gml:MultiLineString><gml:lineStringMember><gml:LineString><gml:coordinates>0,0 5,5 7,7"
            "</gml:coordinates></gml:LineString></gml:lineStringMember></gml:MultiLineString>")
    point = ("<gml:pointMember><gml:Point><gml:coord><gml:X>1</gml:X><gml:Y>2,5</gml:Y></gml:coord>"
             "</gml:Point></gml:pointMember>")
    bounded = ('<gml:boundedBy><gml:Box><gml:coord><gml:X>5</gml:X><gml:Y>6</gml:Y></gml:coord>'
               '<gml:coord><gml:X>1</gml:X><gml:Y>2</gml:Y></gml:coord></gml:Box>'
               '<gml:Envelope srsName="EPSG:28407"><gml:lowerCorner>1,5 2</gml:lowerCorner>'
               '<gml:upperCorner>3 4</gml:upperCorner></gml:Envelope></gml:boundedBy>')

    def member(kind, inner):
        return "<gml:featureMember><" + kind + ">" + inner + "</" + kind + "></gml:featureMember>"

    return {
        "collection.gml": gml(bounded + "\n" +
                              member("Street", "<GLOBALID>{A}</GLOBALID><CLASSID>cls1</CLASSID><NAME>Главная</NAME>" + line) +
                              member("FunctionalZone", "<CLASSID>fz</CLASSID>" + polygon) +
                              member("Education", "<CLASSID>edu</CLASSID><gml:MultiPoint>" + point + "</gml:MultiPoint>") +
                              "<gml:featureMember/>"),
        "hydro.gml": gml(member("Hydro", "<CLASSID>h</CLASSID>" + polygon + line)),
        "cp1251.gml": gml(member("Heritage", "<NAME>Усадьба</NAME>" + polygon)).replace("UTF-8", "windows-1251", 1).encode("cp1251"),
    }


def registry_sample():
    return ('<?xml version="1.0" encoding="utf-8"?>\n<registry>\n'
            '  <key name="HKEY_LOCAL_MACHINE">\n'
            '    <key name="Software"><key name="Kelvo"><key name="GIS"><key name="AddOns">\n'
            '      <key name="{01234567-89AB-CDEF-0123-456789ABCDEF}"><value name="">Планкат</value>'
            '<value name="Path">/opt/plankat/libplankat.so</value></key>\n'
            '    </key></key></key></key>\n'
            '  </key>\n'
            '  <key name="HKEY_CLASSES_ROOT"><key name="CLSID"><key name="{01234567-89AB-CDEF-0123-456789ABCDEF}">'
            '<value name="">libplankat.so</value></key></key></key>\n'
            '</registry>\n')


def configuration_sample(reference):
    return ('<?xml version="1.0" encoding="utf-8"?>\n<Configuration>\n' + reference +
            '\n  <GeneralizationParameters><Level scale="1000"/></GeneralizationParameters>\n</Configuration>\n')


def transformation_stream(text):
    return text.encode("utf-16-le")


def clipboard(text):
    stream = transformation_stream(text)
    return struct.pack("<I", len(stream)) + stream


def seeds():
    classifier = fixture("kClassifierXml")
    refbooks = fixture("kRefBooksXml")
    links = link_table_fixture()
    empty_links = "<СВЯЗЬ_ЗЕМИС/>"
    default_classifier = trimmed_default(CLASSIFIER, prune_classifier)
    default_refbooks = trimmed_default(REFBOOKS, prune_refbooks)
    package = [(CLASSIFIER, classifier), (REFBOOKS, refbooks), (LINKS, links), (STYLES, empty_links)]
    deflated = zip_bytes(package, zipfile.ZIP_DEFLATED)
    msk_zones = json.dumps({"Zones": [{"Caption": "Зона 1", "Format": "EPSG", "Parameters": "28404",
                                       "Type": "Projected", "BBox": "1 2 3 4"}]}, ensure_ascii=False)
    description = {"Caption": "Зона", "Format": "PROJ", "Parameters": "+proj=longlat +datum=WGS84",
                   "Type": "Geographic", "BBox": "10 50 20 60"}
    reference = ('  <DatabaseCoordinateReference caption="МСК" switchXY="true">'
                 '<BoundingBox>1 2 3 4</BoundingBox><Definition format="EPSG">28404</Definition>'
                 '</DatabaseCoordinateReference>')
    return {
        "package_zip": {
            "fixture-deflated.zip": deflated,
            "fixture-stored.zip": zip_bytes(package, zipfile.ZIP_STORED),
            "fixture-cp866-names.zip": cp866_zip(package),
            "default-trimmed.zip": zip_bytes([(CLASSIFIER, default_classifier), (REFBOOKS, default_refbooks)],
                                             zipfile.ZIP_DEFLATED),
        },
        "package_folder": {
            "fixture": MEMBER_SEPARATOR.join(text for _, text in package),
            "default-trimmed": MEMBER_SEPARATOR.join([default_classifier, default_refbooks]),
        },
        "classifier_xml": {
            "fixture.xml": classifier,
            "default-trimmed.xml": default_classifier,
            "cp1251.xml": classifier.replace('encoding="utf-8"', 'encoding="windows-1251"', 1).encode("cp1251"),
        },
        "refbooks_xml": {
            "fixture.xml": refbooks,
            "default-trimmed.xml": default_refbooks,
            "utf16.xml": b"\xff\xfe" + refbooks.replace('encoding="utf-8"', 'encoding="UTF-16"', 1).encode("utf-16-le"),
        },
        "link_table": {"fixture.xml": links, "empty.xml": empty_links},
        "xml_document": {
            "classifier.xml": classifier,
            "doctype.xml": '<?xml version="1.0"?><!DOCTYPE a><a b="c">text<![CDATA[x]]><!-- c --><?pi x?></a>',
            "entity.xml": '<?xml version="1.0"?><!DOCTYPE a [<!ENTITY e "xxxxxxxx">]><a b="&e;&e;">&e;</a>',
            "koi8.xml": '<?xml version="1.0" encoding="KOI8-R"?><корень атрибут="значение"/>'.encode("koi8-r"),
        },
        "registry": {"registry.xml": registry_sample(), "empty.xml": '<?xml version="1.0"?><registry/>'},
        "numbers": {name: value for name, value in [
            ("int", "123"), ("negative", "-45"), ("hex-dollar", "$FF"), ("hex-0x", "0x1F"), ("float", "1.5"),
            ("comma", "1,5"), ("exponent", "-1e-5"), ("blanks", " 2.0 "), ("int64-max", "9223372036854775807"),
            ("huge", "1E308"), ("int32-min", "-2147483648")]},
        "guid": {"upper": "{01234567-89AB-CDEF-0123-456789ABCDEF}", "lower": "{01234567-89ab-cdef-0123-456789abcdef}"},
        "json": {
            "object.json": json.dumps({"a": [1, 2.5, -3e20, True, None, "строка\n\u0001"], "b": {"c": {}}},
                                      ensure_ascii=False),
            "zones.json": msk_zones,
            "int64.json": "[2147483648, -9223372036854775808, 1.0, 0.1]",
        },
        "coordinate_system": {
            "proj.txt": "PROJ:+proj=longlat +datum=WGS84",
            "msk.txt": "MSK:" + msk_zones,
            "bbox.txt": "10,5 50 20 60,25",
            "list.json": json.dumps([description, {"Caption": "МСК", "Format": "MSK", "Parameters": msk_zones}],
                                    ensure_ascii=False),
            "object.json": json.dumps(description, ensure_ascii=False),
        },
        "db_configuration": {
            "configuration.xml": configuration_sample(reference),
            "definition-attributes.xml": configuration_sample(
                '  <DatabaseCoordinateReference><Definition caption="Местная" format="PROJ" switchXY="1" '
                'boundingBox="0 0 100 100">+proj=tmerc +lon_0=39</Definition></DatabaseCoordinateReference>'),
            "empty-root.xml": "<Configuration/>",
        },
        "transformation_stream": {
            "steps": transformation_stream("<T(1 2)S(2 2)R(0,5)Shear(0.1 0.2)>"),
            "clipboard": clipboard("<T(100.5 -20)R(1.5707963)>"),
            "empty": transformation_stream("<>"),
        },
        "transformation_lines": {"steps": "T(1 2)\nS(2 2)\nR(0,5)\nShear(0.1 0.2)\nwithout brackets\n"},
        "gml": gml_samples(),
        "style_sets": {
            "default-trimmed.xml": trimmed_default(STYLES, prune_styles),
            "variants.xml": style_set_variants(),
            "empty.xml": empty_links,
        },
    }


def xml_names(texts):
    """The element and attribute names of the documents, as dictionary entries."""
    names = set()
    for text in texts:
        if isinstance(text, bytes):
            continue
        for match in re.finditer(r"<([^\s/>!?]+)|\s([^\s=<>\"]+)=\"", text):
            names.add(match.group(1) or match.group(2))
    entries = []
    for name in sorted(names):
        escaped = "".join(c if ord(c) < 128 else "\\x%02X" % ord(c) for c in name.encode("utf-8").decode("latin-1"))
        entries += ['"<%s"' % escaped, '"</%s>"' % escaped, '" %s=\\""' % escaped]
    return entries


XML_TARGETS = ["package_folder", "classifier_xml", "refbooks_xml", "link_table", "xml_document", "registry",
               "db_configuration", "gml", "style_sets"]
XML_SYNTAX = ['"<?xml version=\\"1.0\\" encoding=\\"utf-8\\"?>"', '"<!DOCTYPE "', '"<!ENTITY "', '"<![CDATA["',
              '"]]>"', '"<!--"', '"-->"', '"&amp;"', '"&#x41;"', '"encoding=\\"windows-1251\\""', '"/>"']
EXTRA = {
    "package_folder": ['"\\x0A@@@@\\x0A"'],
    "coordinate_system": ['"MSK:"', '"PROJ:"', '"EPSG:"', '"\\"Zones\\""', '"\\"Format\\""', '"\\"Parameters\\""',
                          '"\\"Caption\\""', '"\\"BBox\\""', '"\\"Type\\""'],
    "transformation_lines": ['"T("', '"S("', '"R("', '"Shear("'],
    "style_sets": ['"complex"', '"symbol"', '"existing"', '"plannedForPlacement"', '"plannedForReconstruction"',
                   '"plannedToBeEliminated"', '"point"', '"line"', '"area"', '"binary"', '"WlBOVAEA"',
                   '"{C77D2713-F201-4296-96B1-3A4ED3DD35C3}"'],
}


def main():
    all_seeds = seeds()
    shutil.rmtree(CORPUS, ignore_errors=True)
    shutil.rmtree(DICT, ignore_errors=True)
    DICT.mkdir(parents=True)
    for target, files in all_seeds.items():
        folder = CORPUS / target
        folder.mkdir(parents=True)
        for name, data in files.items():
            (folder / name).write_bytes(data.encode("utf-8") if isinstance(data, str) else data)
        entries = []
        if target in XML_TARGETS:
            entries = XML_SYNTAX + xml_names(files.values())
        entries += EXTRA.get(target, [])
        if entries:
            (DICT / (target + ".dict")).write_text("\n".join(entries) + "\n", encoding="ascii")


if __name__ == "__main__":
    main()
