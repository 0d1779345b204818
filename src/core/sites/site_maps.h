// The sites for the agency's GIS: every site with coordinates as a point,
// with its latest survey's figures as properties.
#pragma once

#include "store/database.h"

#include <QByteArray>

namespace vimbel {

// A GeoJSON FeatureCollection of Points (RFC 7946: WGS 84, longitude
// before latitude), one Feature per site with coordinates.
QByteArray sitesGeoJson(const Database& db);
// The same sites as a KML document of Placemarks.
QByteArray sitesKml(const Database& db);

}  // namespace vimbel
