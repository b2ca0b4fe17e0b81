// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// For ajv-cli (-c), which validates the winget and Scoop manifests: the
// formats of JSON Schema (ajv-formats), and "long", which winget's installer
// schema gives its return codes: a whole number.
const addFormats = require("ajv-formats");

module.exports = (ajv) => {
  addFormats(ajv);
  ajv.addFormat("long", { type: "number", validate: (value) => Number.isInteger(value) });
};
