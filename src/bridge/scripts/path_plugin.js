// The path set's facts for page code: the separator and the path-list delimiter of
// the running system.
window["@NAMING_bridge_global@"].plugins.path = { sep: __SEP__, delimiter: __DELIMITER__ };
