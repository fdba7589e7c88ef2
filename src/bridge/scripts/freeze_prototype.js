// Keeps page code from changing what every object inherits.
Object.freeze(Object.prototype);
