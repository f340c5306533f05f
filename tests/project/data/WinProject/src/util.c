/* Defines an empty function util in the fixture project's src subfolder. */
void util(void) {}
