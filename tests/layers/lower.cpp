// A lower layer that calls up into the layer above it: the wrong way.
void LAYERABOVE();
void LAYERBELOW() { LAYERABOVE(); }
