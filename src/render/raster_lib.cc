// Keeps vt_raster a valid library while its folders fill up.
