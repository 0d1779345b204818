"""Reads the sites' GIS files as other programs would, with Python's own
json and xml.etree, and prints what they hold as one JSON object:
{"names": [...], "coordinates": [[lon, lat], ...], "properties": [{...}]}.
Anything against RFC 7946 (GeoJSON) or KML 2.2 as written is an error:
exit status 1 and the reason on standard error.

Usage: read_site_maps.py geojson|kml FILE
"""

import json
import math
import sys
import xml.etree.ElementTree as ElementTree

KML = "{http://www.opengis.net/kml/2.2}"


def fail(why):
    sys.stderr.write(why + "\n")
    sys.exit(1)


def check_position(lon, lat, where):
    for value in (lon, lat):
        if isinstance(value, bool) or not isinstance(value, (int, float)) or not math.isfinite(value):
            fail("%s: a coordinate is not a number: %r" % (where, value))
    if not -180 <= lon <= 180:
        fail("%s: longitude %r out of range (is latitude first?)" % (where, lon))
    if not -90 <= lat <= 90:
        fail("%s: latitude %r out of range" % (where, lat))


def read_geojson(path):
    with open(path, encoding="utf-8") as f:
        # RFC 7946 section 3: a number is a JSON number, never NaN.
        doc = json.load(f, parse_constant=lambda c: fail("not JSON: " + c))
    if doc.get("type") != "FeatureCollection":
        fail("not a FeatureCollection")
    if "crs" in doc:
        fail("a crs member (RFC 7946 section 4 drops it)")
    if not isinstance(doc.get("features"), list):
        fail("no features array")
    names, coordinates, properties = [], [], []
    for i, feature in enumerate(doc["features"]):
        where = "feature %d" % i
        if feature.get("type") != "Feature":
            fail(where + ": not a Feature")
        geometry = feature.get("geometry")
        if not isinstance(geometry, dict) or geometry.get("type") != "Point":
            fail(where + ": not a Point")
        position = geometry.get("coordinates")
        if not isinstance(position, list) or len(position) != 2:
            fail(where + ": a position is [longitude, latitude]")
        check_position(position[0], position[1], where)
        props = feature.get("properties")
        if not isinstance(props, dict):
            fail(where + ": no properties object")
        names.append(props.get("name"))
        coordinates.append(position)
        properties.append(props)
    return names, coordinates, properties


def read_kml(path):
    root = ElementTree.parse(path).getroot()
    if root.tag != KML + "kml":
        fail("not a KML 2.2 document: " + root.tag)
    document = root.find(KML + "Document")
    if document is None:
        fail("no Document")
    names, coordinates, properties = [], [], []
    for i, placemark in enumerate(document.findall(KML + "Placemark")):
        where = "Placemark %d" % i
        text = placemark.findtext(KML + "Point/" + KML + "coordinates")
        if text is None:
            fail(where + ": no Point coordinates")
        parts = text.strip().split(",")
        if len(parts) not in (2, 3):
            fail(where + ": coordinates are lon,lat[,alt]: " + text)
        lon, lat = float(parts[0]), float(parts[1])
        check_position(lon, lat, where)
        data = {}
        for item in placemark.findall(KML + "ExtendedData/" + KML + "Data"):
            data[item.get("name")] = item.findtext(KML + "value")
        names.append(placemark.findtext(KML + "name"))
        coordinates.append([lon, lat])
        properties.append(data)
    return names, coordinates, properties


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("geojson", "kml"):
        fail(__doc__)
    reader = read_geojson if sys.argv[1] == "geojson" else read_kml
    names, coordinates, properties = reader(sys.argv[2])
    json.dump({"names": names, "coordinates": coordinates, "properties": properties},
              sys.stdout, ensure_ascii=True)


main()
