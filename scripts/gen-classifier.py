#!/usr/bin/env python3
"""Generates the default classifier package members in data/classifier/ from tables.

Inputs (tab-separated, first line names the columns):
  <reference>/sections.tsv        feature types and the section (group) each belongs to
  <reference>/classes.tsv         class codes with captions and their feature type
  <reference>/dictionaries.tsv    coded-attribute dictionaries (name, code, caption)
  <reference>/dictionaries_index.tsv  dictionary titles and the feature types using them
  data/classifier/feature-types.tsv   layer caption, geometry kinds and attribute order per type
  data/classifier/attributes.tsv      caption and data type of the free (non-dictionary) attributes

Outputs: ПЛАНКАТ.xml, РЕЕСТР_СЛОВАРЕЙ_10.xml, СВЯЗЬ_ЗЕМИС_10.xml (empty), СТИЛИ_ПЛАНКАТ.xml (empty).
Guids are name-based (UUID v5), so regenerating gives the same identities.

Usage: scripts/gen-classifier.py [REFERENCE_DIR]   (default: ../shared/classifier-reference)
"""
import csv
import os
import sys
import uuid
from xml.sax.saxutils import quoteattr

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "data", "classifier")
NAMESPACE = uuid.UUID("6f1f3c2e-8a51-4d0e-9d4b-0c9a2b7e5a10")

GEOMETRY_WORDS = {"point": "точечный", "line": "линейный", "curve": "линейный", "polygon": "площадной"}
GEOMETRY_ORDER = ["точечный", "линейный", "площадной"]

# Latin names of the sections (groups of the federal schema), by group key.
SECTION_NAMES = {
    "41": "MetaAdmBorder",
    "42.1": "MetaSocial",
    "42.2": "MetaProduction",
    "42.3": "MetaTransport",
    "42.4": "MetaEngineering",
    "42.5": "MetaOtherObjects",
    "43": "MetaSpecialZones",
    "44": "MetaHeritage",
    "45": "MetaNatureProtection",
    "46": "MetaEmergencyRisk",
    "47": "MetaEconomicZones",
    "48": "MetaMinerals",
    "49.1": "MetaFunctionalZones",
    "49.2": "MetaLandCategories",
    "49.3": "MetaProtectedTerritories",
    "49.4": "MetaInvestmentTerritories",
    "49.5": "MetaEnvironment",
    "49.6": "MetaNaturalObjects",
}

# Classes whose geometry differs from their subsection's.
CLASS_GEOMETRY = {
    "706020100": "площадной",
    "706020200": "линейный, площадной",
    "706020300": "площадной",
    "706020400": "площадной",
    "706020500": "точечный",
    "706020600": "площадной",
}

STATUS_BOOK_FOR_ZONES = "STATUS_PR"
CLASS_BOOK = "CLASSIDS"


def read_tsv(path):
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))


def guid(kind, key):
    return str(uuid.uuid5(NAMESPACE, f"{kind}:{key}"))


def attrs(**values):
    return "".join(f" {k}={quoteattr(v)}" for k, v in values.items() if v is not None)


def geometry_form(kinds):
    words = {GEOMETRY_WORDS[k.strip()] for k in kinds.split(",")}
    return ", ".join(w for w in GEOMETRY_ORDER if w in words)


def dictionary_title(raw):
    title = raw.split(" / ")[0].replace(" (only differing values)", "")
    return title.removeprefix("Справочник: ").strip()


class Data:
    def __init__(self, ref):
        self.sections = read_tsv(os.path.join(ref, "sections.tsv"))
        self.classes = read_tsv(os.path.join(ref, "classes.tsv"))
        self.features = {r["feature_type"]: r for r in read_tsv(os.path.join(OUT, "feature-types.tsv"))}
        self.attributes = {r["attribute"]: r for r in read_tsv(os.path.join(OUT, "attributes.tsv"))}
        self.books = {}  # name -> [(code, caption)] in file order, first occurrence of a code kept
        for r in read_tsv(os.path.join(ref, "dictionaries.tsv")):
            values = self.books.setdefault(r["dictionary"], [])
            if all(code != r["code"] for code, _ in values):
                values.append((r["code"], r["caption"]))
        self.book_titles = {}
        self.book_users = {}
        for r in read_tsv(os.path.join(ref, "dictionaries_index.tsv")):
            self.book_titles.setdefault(r["dictionary"], dictionary_title(r["title"]))
            self.book_users.setdefault(r["dictionary"], set()).update(r["used_in_feature_types"].split(","))
        missing = [s["feature_type"] for s in self.sections if s["feature_type"] not in self.features]
        if missing:
            sys.exit(f"feature types without a row in feature-types.tsv: {missing}")

    def book_for(self, feature_type, attribute):
        if attribute == "STATUS" and feature_type in self.book_users.get(STATUS_BOOK_FOR_ZONES, ()):
            return STATUS_BOOK_FOR_ZONES
        return attribute if attribute in self.books else None

    def field(self, feature_type, attribute):
        book = self.book_for(feature_type, attribute)
        info = self.attributes.get(attribute)
        if book:
            caption = info["caption"] if info else self.book_titles.get(book, attribute)
            if attribute == "STATUS":
                caption = "Статус объекта"
            data_type = "integer"
        elif info:
            caption, data_type = info["caption"], info["data_type"]
        else:
            sys.exit(f"attribute {attribute} has neither a dictionary nor a row in attributes.tsv")
        return caption, data_type, book


def book_ref(name):
    return f'<СсылкаНаСправочник{attrs(guid=guid("refbook", name), name=name, domainDirectory="common")}/>'


def write_classifier(data, used_books):
    out = ['<?xml version="1.0" encoding="utf-8"?>', "<ПЛАНКАТ>"]
    groups = {}
    for s in data.sections:
        groups.setdefault(s["section"], []).append(s)
    for key, rows in groups.items():
        sec_guid = guid("section", key)
        out.append(f'  <Раздел{attrs(guid=sec_guid, name=SECTION_NAMES[key], caption=rows[0]["section_title"])}>')
        for s in rows:
            ft = s["feature_type"]
            feat = data.features[ft]
            form = geometry_form(feat["geometry_kinds"])
            sub_guid = guid("subsection", ft)
            out.append(f'    <Подраздел{attrs(guid=sub_guid, name=ft, caption=feat["layer_caption"], geometryForm=form, base=sec_guid)}>')
            for c in (c for c in data.classes if c["feature_type"] == ft):
                own = CLASS_GEOMETRY.get(c["code"])
                out.append(f'      <КЛАСС{attrs(guid=guid("class", c["code"]), caption=c["caption"], code=c["code"], geometryForm=own if own and own != form else None, base=sub_guid)}/>')
            out.append("      <Таблицы>")
            out.append(f'        <Таблица{attrs(guid=guid("table", ft), caption="Характеристики")}>')
            fields = [("GLOBALID", "Глобальный идентификатор объекта", "UUID", None, "О"),
                      ("CLASSID", "Код объекта", "integer", CLASS_BOOK, "О")]
            for a in feat["attributes"].split(", "):
                caption, data_type, book = data.field(ft, a)
                fields.append((a, caption, data_type, book, "Н"))
            for name, caption, data_type, book, necessity in fields:
                head = f'<поле{attrs(guid=guid("field", ft + ":" + name), name=name, caption=caption, dataType=data_type, necessity=necessity)}'
                if book:
                    used_books.setdefault(book, None)
                    out.append(f"          {head}>")
                    out.append(f"            {book_ref(book)}")
                    out.append("          </поле>")
                else:
                    out.append(f"          {head}/>")
            out.append("        </Таблица>")
            out.append("      </Таблицы>")
            out.append("    </Подраздел>")
        out.append("  </Раздел>")
    out.append("</ПЛАНКАТ>")
    return out


def write_registry(data, used_books):
    out = ['<?xml version="1.0" encoding="utf-8"?>', "<СПРАВОЧНИКИ_НОВЫЙ>"]

    def book(name, caption, values):
        out.append(f'  <Справочник{attrs(guid=guid("refbook", name), name=name, caption=caption)}>')
        for code, text in values:
            out.append(f'    <вариант{attrs(code=str(code), caption=text)}/>')
        out.append("  </Справочник>")

    book(CLASS_BOOK, "Идентификаторы классов", [(0, "Легенда")] + [(c["code"], c["caption"]) for c in data.classes])
    for name in used_books:
        if name != CLASS_BOOK:
            book(name, data.book_titles.get(name, name), data.books[name])
    out.append("</СПРАВОЧНИКИ_НОВЫЙ>")
    return out


def save(name, lines):
    with open(os.path.join(OUT, name), "w", encoding="utf-8-sig", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    ref = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "..", "shared", "classifier-reference")
    data = Data(ref)
    used_books = {}
    save("ПЛАНКАТ.xml", write_classifier(data, used_books))
    save("РЕЕСТР_СЛОВАРЕЙ_10.xml", write_registry(data, used_books))
    save("СВЯЗЬ_ЗЕМИС_10.xml", ['<?xml version="1.0" encoding="utf-8"?>', "<СВЯЗЬ_ЗЕМИС/>"])
    save("СТИЛИ_ПЛАНКАТ.xml", ['<?xml version="1.0" encoding="utf-8"?>', "<СВЯЗЬ_ЗЕМИС/>"])
    values = sum(len(data.books[b]) for b in used_books if b != CLASS_BOOK) + len(data.classes) + 1
    print(f"{len(data.classes)} classes, {len(used_books)} reference books, {values} values")


if __name__ == "__main__":
    main()
