// Keeps vt_content a valid library while its folders fill up.
