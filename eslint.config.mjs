// ESLint for every JavaScript file of the project (scripts/lib/list-sources js): the recommended
// checks, and the layout that .editorconfig sets (4 spaces, lines of at most 100 characters),
// which `scripts/format` applies with --fix. The page's script runs in the browser; the rest
// runs in node, but for what puppeteer runs inside the page.
import js from "@eslint/js";
import stylistic from "@stylistic/eslint-plugin";
import globals from "globals";

export default [
    { ignores: ["build/", "node_modules/", "tests/lint/fixtures/"] },
    js.configs.recommended,
    {
        plugins: { "@stylistic": stylistic },
        languageOptions: { ecmaVersion: 2022, sourceType: "module", globals: globals.node },
        rules: {
            "@stylistic/indent": ["error", 4, { SwitchCase: 1 }],
            "@stylistic/quotes": ["error", "double", { avoidEscape: true }],
            "@stylistic/semi": ["error", "always"],
            "@stylistic/comma-dangle": ["error", "always-multiline"],
            "@stylistic/no-trailing-spaces": "error",
            "@stylistic/eol-last": "error",
            "@stylistic/max-len": ["error", { code: 100, ignoreUrls: true, ignoreStrings: true,
                ignoreTemplateLiterals: true, ignoreRegExpLiterals: true }],
            "@stylistic/brace-style": ["error", "1tbs", { allowSingleLine: true }],
            "@stylistic/arrow-parens": ["error", "always"],
            "@stylistic/object-curly-spacing": ["error", "always"],
        },
    },
    {
        // Functions that puppeteer runs inside the page.
        files: ["tests/web/page_test.mjs", "tests/smoke/draw-in-browsers.mjs", "bench/web/bench.mjs"],
        languageOptions: { globals: { ...globals.node, ...globals.browser } },
    },
    {
        files: ["src/shell/web/page.js"],
        languageOptions: { sourceType: "script", globals: globals.browser },
    },
    {
        files: ["src/shell/web/warm-up.js"],
        languageOptions: { sourceType: "script", globals: globals.worker },
    },
];
