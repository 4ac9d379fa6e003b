int CoreValue();

int MediaValue() { return CoreValue() + 1; }
