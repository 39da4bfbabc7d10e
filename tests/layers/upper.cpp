// The layer above: it calls the lower one, the right way.
void LAYERBELOW();
void LAYERABOVE() {}
void LAYERCALLSDOWN() { LAYERBELOW(); }
