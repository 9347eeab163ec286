// Encodes every case of the shared table with amf0-ts / amf3-ts and checks that they read our
// encodings back to what they would have written themselves.
//   node oracle.js table.json ours.json  ->  JSON on stdout
// ours.json: { "<case>": { "amf0": "<hex>", "amf3": "<hex>" } }
'use strict';
const fs = require('fs');
const { AMF0 } = require('amf0-ts');
const { AMF3, Stream } = require('amf3-ts');

const classes = new Map();
function classFor(name) {
  if (!classes.has(name)) {
    const cls = { [name]: class {} }[name];
    AMF0.registerClassAlias(name, cls);
    AMF3.registerClassAlias(name, cls);
    classes.set(name, cls);
  }
  return classes.get(name);
}

// Builds the JavaScript value of a table descriptor; "id" and "ref" share one instance.
function build(d, ids) {
  let v;
  switch (d.t) {
    case 'undefined': return undefined;
    case 'null': return null;
    case 'bool': case 'int': case 'double': return d.v;
    case 'string': return d.repeat ? d.v.repeat(d.repeat) : d.v;
    case 'ref': return ids.get(d.id);
    case 'date': v = new Date(d.v); break;
    case 'object': v = {}; for (const [k, m] of d.m) v[k] = build(m, ids); break;
    case 'typed': v = new (classFor(d.class))(); for (const [k, m] of d.m) v[k] = build(m, ids); break;
    case 'array': v = (d.items || []).map((m) => build(m, ids)); break;
    case 'ecma':
      v = (d.dense || []).map((m) => build(m, ids));
      for (const [k, m] of d.m || []) v[k] = build(m, ids);
      break;
    case 'bytes': v = new Stream(Array.from(Buffer.from(d.hex, 'hex'))); break;
    case 'vint': v = new Int32Array(d.items); break;
    case 'vuint': v = new Uint32Array(d.items); break;
    case 'vdouble': v = new Float64Array(d.items); break;
    case 'vobject': v = new Set(d.items.map((m) => build(m, ids))); break;
    case 'dictionary': v = new Map(d.entries.map(([k, m]) => [build(k, ids), build(m, ids)])); break;
    default: throw new Error('unknown descriptor ' + d.t);
  }
  if (d.fixed) Object.preventExtensions(v);
  if (d.id) ids.set(d.id, v);
  return v;
}

const libs = {
  // parse() of a Uint8Array gives [bytes used, value].
  amf0: { stringify: (v) => AMF0.stringify(v), parse: (b) => AMF0.parse(b, 0) },
  amf3: { stringify: (v) => AMF3.stringify(v), parse: (b) => AMF3.parse(b, 0) },
};

// A top-level "values" descriptor is a list of values, each encoded on its own and concatenated.
function encode(lib, d) {
  const parts = d.t === 'values' ? d.items : [d];
  return Buffer.concat(parts.map((p) => Buffer.from(lib.stringify(build(p, new Map()))))).toString('hex');
}

function decodeAndReencode(lib, d, hex) {
  const bytes = Array.from(Buffer.from(hex, 'hex'));
  const count = d.t === 'values' ? d.items.length : 1;
  const out = [];
  let rest = new Uint8Array(bytes);
  for (let i = 0; i < count; ++i) {
    const [used, value] = lib.parse(rest);
    out.push(Buffer.from(lib.stringify(value)));
    rest = rest.slice(used);
  }
  if (rest.length) throw new Error(rest.length + ' bytes left over');
  return Buffer.concat(out).toString('hex');
}

const table = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const ours = JSON.parse(fs.readFileSync(process.argv[3], 'utf8'));
const result = {};
for (const c of table.cases) {
  result[c.name] = {};
  for (const f of c.formats) {
    const r = {};
    try {
      r.bytes = encode(libs[f], c.value);
    } catch (e) {
      r.bytes = '';
      r.encodeError = String(e);
    }
    try {
      const again = decodeAndReencode(libs[f], c.value, (ours[c.name] || {})[f] || '');
      r.decodesOurs = again === r.bytes;
      if (!r.decodesOurs) r.detail = 'read back and written again: ' + again;
    } catch (e) {
      r.decodesOurs = false;
      r.detail = String(e);
    }
    result[c.name][f] = r;
  }
}
process.stdout.write(JSON.stringify(result));
