no version
